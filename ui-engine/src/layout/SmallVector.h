// A vector that keeps its first element in place: most rows of a list have one line, one
// piece of text and one segment, and a heap block per row each costs more than the row.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "layout/Pool.h"

namespace UiEngine::layout {

template <class T>
class SmallVector {
 public:
  std::size_t size() const { return rest_.empty() ? (has_ ? 1 : 0) : rest_.size() + 1; }
  bool empty() const { return !has_; }
  void clear() {
    has_ = false;
    first_ = T{};
    rest_.clear();
  }
  void push_back(const T& v) {
    if (!has_) {
      first_ = v;
      has_ = true;
    } else {
      rest_.push_back(v);
    }
  }
  void push_back(T&& v) {
    if (!has_) {
      first_ = std::move(v);
      has_ = true;
    } else {
      rest_.push_back(std::move(v));
    }
  }
  T& operator[](std::size_t i) { return i == 0 ? first_ : rest_[i - 1]; }
  const T& operator[](std::size_t i) const { return i == 0 ? first_ : rest_[i - 1]; }
  T& front() { return first_; }
  const T& front() const { return first_; }
  T& back() { return rest_.empty() ? first_ : rest_.back(); }
  const T& back() const { return rest_.empty() ? first_ : rest_.back(); }
  void reserve(std::size_t n) {
    if (n > 1) rest_.reserve(n - 1);
  }
  void resize(std::size_t n) {
    if (n == 0) return clear();
    if (!has_) {
      first_ = T{};
      has_ = true;
    }
    rest_.resize(n - 1);
  }

  template <class V, class Ref>
  class Iter {
   public:
    Iter(V* v, std::size_t i) : v_(v), i_(i) {}
    Ref operator*() const { return (*v_)[i_]; }
    auto operator->() const { return &(*v_)[i_]; }
    Iter& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const Iter& o) const { return i_ != o.i_; }
    bool operator==(const Iter& o) const { return i_ == o.i_; }

   private:
    V* v_;
    std::size_t i_;
  };
  using iterator = Iter<SmallVector, T&>;
  using const_iterator = Iter<const SmallVector, const T&>;
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size()}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  T first_{};
  bool has_ = false;
  std::vector<T, PoolAllocator<T>> rest_;
};

// The first index in [lo, hi) whose element fails pred (elements that pass come first).
template <class V, class P>
std::size_t PartitionPoint(const V& v, std::size_t lo, std::size_t hi, P pred) {
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (pred(v[mid])) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

}  // namespace UiEngine::layout
