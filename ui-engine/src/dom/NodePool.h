// Fixed-size slots for the tree's nodes, carved from slabs that are never returned to the
// system. A page of tens of thousands of rows costs no allocation per node, and whether an
// address is a live slot can be told without reading the address itself: the slabs are
// known, and each slot's liveness is kept beside them.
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

  void* Allocate() {
    std::size_t slab, slot;
    if (free_.size() > kQuarantine) {
      // The slot freed longest ago, and only once many more were freed after it: a stale
      // handle then meets a new node only after much churn.
      std::uint32_t id = free_.front();
      free_.pop_front();
      slab = id / kSlotsPerSlab;
      slot = id % kSlotsPerSlab;
    } else {
      if (slabs_.empty() || used_ == kSlotsPerSlab) AddSlab();
      slab = current_;
      slot = used_++;
    }
    Slab& s = byIndex_[slab];
    s.live[slot] = 1;
    return s.begin + slot * kSlot;
  }

  void Free(void* p) {
    std::size_t slab, slot;
    if (!Locate(p, slab, slot)) return;
    byIndex_[slab].live[slot] = 0;
    free_.push_back(static_cast<std::uint32_t>(slab * kSlotsPerSlab + slot));
  }

  // True when p is the start of a slot now in use.
  bool IsLive(const void* p) const {
    std::size_t slab, slot;
    return Locate(p, slab, slot) && byIndex_[slab].live[slot];
  }

 private:
  struct Slab {
    char* begin;
    std::vector<std::uint8_t> live;
  };

  void AddSlab() {
    Slab s;
    s.begin = static_cast<char*>(::operator new(kSlot * kSlotsPerSlab));
    s.live.assign(kSlotsPerSlab, 0);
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
  std::deque<std::uint32_t> free_;
  std::size_t current_ = 0;
  std::size_t used_ = 0;
};

}  // namespace UiEngine
