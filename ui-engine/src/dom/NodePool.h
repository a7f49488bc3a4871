// Fixed-size slots for the tree's nodes, carved from slabs that are never returned to the
// system. A page of tens of thousands of rows costs no allocation per node.
//
// Each slot counts how often it was freed (its generation), and a slot's handle carries the
// generation it had when it was handed out: a handle of a freed node never names the node
// that takes its slot later. A slot whose generations are used up is never handed out
// again, so no handle value comes back, however much churn follows. Handles are odd, so no
// aligned address is ever taken for one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace UiEngine {

template <std::size_t Size>
class NodePool {
 public:
  static constexpr std::size_t kSlot = (Size + 15) / 16 * 16;
  static constexpr std::size_t kSlotsPerSlab = 1024;
  static constexpr std::size_t kQuarantine = 1024;
  // A handle: slot index << (kGenerationBits + 1) | generation << 1 | 1.
  static constexpr unsigned kGenerationBits = 10;
  static constexpr std::uint32_t kGenerations = 1u << kGenerationBits;
  static constexpr std::size_t kMaxSlots = std::size_t{1} << (31 - kGenerationBits);

  // Throws std::bad_alloc when the memory or the handle values are used up.
  void* Allocate() {
    std::uint32_t id;
    if (freeCount_ > kQuarantine) {
      // The slot freed longest ago, and only once many more were freed after it.
      id = free_[freeHead_];
      if (++freeHead_ == free_.size()) freeHead_ = 0;
      --freeCount_;
    } else {
      if (slabs_.empty() || used_ == kSlotsPerSlab) AddSlab();
      id = static_cast<std::uint32_t>(current_ * kSlotsPerSlab + used_++);
    }
    Slab& s = byIndex_[id / kSlotsPerSlab];
    s.live[id % kSlotsPerSlab] = 1;
    return s.begin + id % kSlotsPerSlab * kSlot;
  }

  // Never throws (it runs in operator delete): the queue of free slots has room for every
  // slot there is.
  void Free(void* p) noexcept {
    std::size_t slab, slot;
    if (!Locate(p, slab, slot)) return;
    Slab& s = byIndex_[slab];
    s.live[slot] = 0;
    if (++s.generation[slot] == kGenerations) return;  // retired: its handles stay unique
    std::size_t at = freeHead_ + freeCount_;
    if (at >= free_.size()) at -= free_.size();
    free_[at] = static_cast<std::uint32_t>(slab * kSlotsPerSlab + slot);
    ++freeCount_;
  }

  // The handle of the live slot at p (0 for anything else).
  std::uint32_t HandleOf(const void* p) const {
    std::size_t slab, slot;
    if (!Locate(p, slab, slot) || !byIndex_[slab].live[slot]) return 0;
    const std::uint32_t id = static_cast<std::uint32_t>(slab * kSlotsPerSlab + slot);
    return id << (kGenerationBits + 1) | std::uint32_t{byIndex_[slab].generation[slot]} << 1 | 1u;
  }

  // The slot a handle names while it is the same use of that slot, else null.
  void* FromHandle(std::uint32_t handle) const {
    if (!(handle & 1u)) return nullptr;
    const std::size_t id = handle >> (kGenerationBits + 1);
    const std::size_t slab = id / kSlotsPerSlab, slot = id % kSlotsPerSlab;
    if (slab >= byIndex_.size()) return nullptr;
    const Slab& s = byIndex_[slab];
    if (!s.live[slot] || s.generation[slot] != ((handle >> 1) & (kGenerations - 1))) return nullptr;
    return s.begin + slot * kSlot;
  }

 private:
  struct Slab {
    char* begin;
    std::vector<std::uint8_t> live;
    std::vector<std::uint16_t> generation;  // frees of each slot so far
  };

  void AddSlab() {
    if ((byIndex_.size() + 1) * kSlotsPerSlab > kMaxSlots) throw std::bad_alloc();
    if (byIndex_.size() == byIndex_.capacity()) byIndex_.reserve(byIndex_.size() * 2 + 1);
    if (slabs_.size() == slabs_.capacity()) slabs_.reserve(slabs_.size() * 2 + 1);
    // The free queue, one place longer per slot, in order from its head.
    std::vector<std::uint32_t> queue(free_.size() + kSlotsPerSlab);
    for (std::size_t k = 0; k < freeCount_; ++k) queue[k] = free_[(freeHead_ + k) % free_.size()];
    Slab s;
    s.live.assign(kSlotsPerSlab, 0);
    s.generation.assign(kSlotsPerSlab, 0);
    s.begin = static_cast<char*>(::operator new(kSlot * kSlotsPerSlab));
    // Nothing below throws: the slab cannot be lost.
    free_.swap(queue);
    freeHead_ = 0;
    byIndex_.push_back(std::move(s));
    current_ = byIndex_.size() - 1;
    used_ = 0;
    // Sorted by address for Locate.
    auto at = std::lower_bound(slabs_.begin(), slabs_.end(), byIndex_.back().begin,
                               [](const std::pair<char*, std::size_t>& a, char* b) { return a.first < b; });
    slabs_.insert(at, {byIndex_.back().begin, current_});
  }

  bool Locate(const void* p, std::size_t& slab, std::size_t& slot) const {
    auto c = reinterpret_cast<std::uintptr_t>(p);
    auto it = std::upper_bound(slabs_.begin(), slabs_.end(), c,
                               [](std::uintptr_t v, const std::pair<char*, std::size_t>& a) {
                                 return v < reinterpret_cast<std::uintptr_t>(a.first);
                               });
    if (it == slabs_.begin()) return false;
    --it;
    std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(it->first);
    std::uintptr_t offset = c - begin;
    if (offset >= kSlot * kSlotsPerSlab || offset % kSlot) return false;
    slab = it->second;
    slot = offset / kSlot;
    return true;
  }

  std::vector<Slab> byIndex_;
  std::vector<std::pair<char*, std::size_t>> slabs_;  // (begin, index in byIndex_) by address
  // Free slots in the order they were freed: a ring of freeCount_ from freeHead_.
  std::vector<std::uint32_t> free_;
  std::size_t freeHead_ = 0, freeCount_ = 0;
  std::size_t current_ = 0;
  std::size_t used_ = 0;
};

}  // namespace UiEngine
