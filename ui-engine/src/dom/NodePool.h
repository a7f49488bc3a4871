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
#include <deque>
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
    if (free_.size() > kQuarantine) {
      // The slot freed longest ago, and only once many more were freed after it.
      id = free_.front();
      free_.pop_front();
    } else {
      if (slabs_.empty() || used_ == kSlotsPerSlab) AddSlab();
      id = static_cast<std::uint32_t>(current_ * kSlotsPerSlab + used_++);
    }
    Slab& s = byIndex_[id / kSlotsPerSlab];
    s.state[id % kSlotsPerSlab] |= kLive;
    return s.begin + id % kSlotsPerSlab * kSlot;
  }

  // Never throws: it runs in operator delete.
  void Free(void* p) noexcept {
    std::size_t slab, slot;
    if (!Locate(p, slab, slot)) return;
    std::uint16_t& state = byIndex_[slab].state[slot];
    state = static_cast<std::uint16_t>((state & ~kLive) + 1);
    if (state == kGenerations) return;  // retired: its handles stay unique
    try {
      free_.push_back(static_cast<std::uint32_t>(slab * kSlotsPerSlab + slot));
    } catch (const std::bad_alloc&) {
      // No room to queue it: the slot is not used again, as a retired one.
    }
  }

  // The handle of the live slot at p (0 for anything else).
  std::uint32_t HandleOf(const void* p) const {
    std::size_t slab, slot;
    if (!Locate(p, slab, slot)) return 0;
    const std::uint16_t state = byIndex_[slab].state[slot];
    if (!(state & kLive)) return 0;
    const std::uint32_t id = static_cast<std::uint32_t>(slab * kSlotsPerSlab + slot);
    return id << (kGenerationBits + 1) | std::uint32_t{static_cast<std::uint16_t>(state & ~kLive)} << 1 | 1u;
  }

  // The slot a handle names while it is the same use of that slot, else null.
  void* FromHandle(std::uint32_t handle) const {
    if (!(handle & 1u)) return nullptr;
    const std::size_t id = handle >> (kGenerationBits + 1);
    const std::size_t slab = id / kSlotsPerSlab, slot = id % kSlotsPerSlab;
    if (slab >= byIndex_.size()) return nullptr;
    const Slab& s = byIndex_[slab];
    if (s.state[slot] != (kLive | ((handle >> 1) & (kGenerations - 1)))) return nullptr;
    return s.begin + slot * kSlot;
  }

 private:
  static constexpr std::uint16_t kLive = 0x8000;

  struct Slab {
    char* begin;
    std::vector<std::uint16_t> state;  // per slot: its frees so far, | kLive while in use
  };

  void AddSlab() {
    if ((byIndex_.size() + 1) * kSlotsPerSlab > kMaxSlots) throw std::bad_alloc();
    if (byIndex_.size() == byIndex_.capacity()) byIndex_.reserve(byIndex_.size() * 2 + 1);
    if (slabs_.size() == slabs_.capacity()) slabs_.reserve(slabs_.size() * 2 + 1);
    Slab s;
    s.state.assign(kSlotsPerSlab, 0);
    s.begin = static_cast<char*>(::operator new(kSlot * kSlotsPerSlab));
    // Nothing below throws: the slab cannot be lost.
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
  std::deque<std::uint32_t> free_;  // free slots in the order they were freed
  std::size_t current_ = 0;
  std::size_t used_ = 0;
};

}  // namespace UiEngine
