// A short list whose first entry lives in place: most elements have one attribute and one
// class or none, most rows of a list one line, one piece of text and one segment, and a heap
// block for each of them costs more than the element or the row. The entries after the first
// come from `Allocator` (layout's from its pools).
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace UiEngine {

template <class T, class Allocator = std::allocator<T>>
class InlineVector {
 public:
  template <class List, class Ref>
  class Iterator {
   public:
    Iterator(List* list, std::size_t i) : list_(list), i_(i) {}
    Ref operator*() const { return (*list_)[i_]; }
    auto operator->() const { return &(*list_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const Iterator& o) const { return i_ == o.i_; }
    bool operator!=(const Iterator& o) const { return i_ != o.i_; }

   private:
    List* list_;
    std::size_t i_;
  };
  using iterator = Iterator<InlineVector, T&>;
  using const_iterator = Iterator<const InlineVector, const T&>;

  std::size_t size() const { return has_ ? rest_.size() + 1 : 0; }
  bool empty() const { return !has_; }
  T& operator[](std::size_t i) { return i == 0 ? first_ : rest_[i - 1]; }
  const T& operator[](std::size_t i) const { return i == 0 ? first_ : rest_[i - 1]; }
  T& front() { return first_; }
  const T& front() const { return first_; }
  T& back() { return rest_.empty() ? first_ : rest_.back(); }
  const T& back() const { return rest_.empty() ? first_ : rest_.back(); }
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size()}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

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
  // A new last entry, default-constructed, to be filled in.
  T& Append() {
    if (!has_) {
      has_ = true;
      return first_;  // T{} while unused
    }
    return rest_.emplace_back();
  }
  template <class... A>
  void emplace_back(A&&... a) {
    push_back(T(std::forward<A>(a)...));
  }
  void erase(std::size_t i) {
    if (i >= size()) return;
    if (i == 0) {
      if (rest_.empty()) {
        first_ = T{};
        has_ = false;
        return;
      }
      first_ = std::move(rest_.front());
      rest_.erase(rest_.begin());
      return;
    }
    rest_.erase(rest_.begin() + static_cast<std::ptrdiff_t>(i - 1));
  }
  void clear() {
    first_ = T{};
    has_ = false;
    rest_.clear();
  }
  void reserve(std::size_t n) {
    if (n > 1) rest_.reserve(n - 1);
  }
  // Entries added are default-constructed.
  void resize(std::size_t n) {
    if (n == 0) return clear();
    if (!has_) {
      first_ = T{};
      has_ = true;
    }
    rest_.resize(n - 1);
  }

 private:
  T first_{};
  bool has_ = false;
  std::vector<T, Allocator> rest_;
};

}  // namespace UiEngine
