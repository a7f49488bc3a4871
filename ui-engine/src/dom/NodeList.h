// An element's children: a vector whose first entry lives in place. Most elements have one
// child (a row's text), and a heap block for it costs more than parsing the row. The
// entries are contiguous as in std::vector, so walks index and iterate it the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "dom/Node.h"

namespace UiEngine {

class NodeList {
 public:
  using value_type = RefPtr<Node>;
  using iterator = RefPtr<Node>*;
  using const_iterator = const RefPtr<Node>*;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  NodeList() noexcept : data_(Inline()) {}
  NodeList(const NodeList&) = delete;
  NodeList& operator=(const NodeList&) = delete;
  NodeList(NodeList&& o) noexcept : data_(Inline()) { Steal(o); }
  NodeList& operator=(NodeList&& o) noexcept {
    if (this != &o) {
      Reset();
      Steal(o);
    }
    return *this;
  }
  ~NodeList() { Reset(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  RefPtr<Node>& operator[](std::size_t i) { return data_[i]; }
  const RefPtr<Node>& operator[](std::size_t i) const { return data_[i]; }
  RefPtr<Node>& front() { return data_[0]; }
  const RefPtr<Node>& front() const { return data_[0]; }
  RefPtr<Node>& back() { return data_[size_ - 1]; }
  const RefPtr<Node>& back() const { return data_[size_ - 1]; }
  iterator begin() { return data_; }
  iterator end() { return data_ + size_; }
  const_iterator begin() const { return data_; }
  const_iterator end() const { return data_ + size_; }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  const RefPtr<Node>* data() const { return data_; }

  void reserve(std::size_t n) {
    if (n > cap_) Grow(n);
  }

  void push_back(RefPtr<Node> v) {
    if (size_ == cap_) Grow(NextCapacity(size_ + 1));
    new (data_ + size_) RefPtr<Node>(std::move(v));
    ++size_;
  }

  // Moves [first, last) in at index (<= size()).
  void insert(std::size_t index, RefPtr<Node>* first, RefPtr<Node>* last) {
    const auto n = static_cast<std::size_t>(last - first);
    if (n == 0) return;
    if (size_ + n > cap_) Grow(NextCapacity(size_ + n));
    // Open a gap of n at index: the entries after it move up, from the last one down.
    for (std::size_t k = size_; k-- > index;) {
      new (data_ + k + n) RefPtr<Node>(std::move(data_[k]));
      data_[k].~RefPtr<Node>();
    }
    for (std::size_t k = 0; k < n; ++k) new (data_ + index + k) RefPtr<Node>(std::move(first[k]));
    size_ += static_cast<std::uint32_t>(n);
  }
  void insert(std::size_t index, RefPtr<Node> v) { insert(index, &v, &v + 1); }

  void erase(std::size_t index) {
    for (std::size_t k = index; k + 1 < size_; ++k) data_[k] = std::move(data_[k + 1]);
    data_[--size_].~RefPtr<Node>();
  }

  // Hands every entry over, in order, and frees the storage.
  std::vector<RefPtr<Node>> TakeAll() {
    std::vector<RefPtr<Node>> out;
    out.reserve(size_);
    for (std::size_t k = 0; k < size_; ++k) out.push_back(std::move(data_[k]));
    Reset();
    return out;
  }

  void clear() { Reset(); }

 private:
  RefPtr<Node>* Inline() { return reinterpret_cast<RefPtr<Node>*>(one_); }

  static std::size_t NextCapacity(std::size_t need) {
    std::size_t c = 4;
    while (c < need) c *= 2;
    return c;
  }

  void Grow(std::size_t cap) {
    auto* fresh = static_cast<RefPtr<Node>*>(::operator new(cap * sizeof(RefPtr<Node>)));
    for (std::size_t k = 0; k < size_; ++k) {
      new (fresh + k) RefPtr<Node>(std::move(data_[k]));
      data_[k].~RefPtr<Node>();
    }
    if (data_ != Inline()) ::operator delete(data_);
    data_ = fresh;
    cap_ = static_cast<std::uint32_t>(cap);
  }

  // Releases the entries and the heap block; back to the one place in line.
  void Reset() {
    for (std::size_t k = size_; k-- > 0;) data_[k].~RefPtr<Node>();
    if (data_ != Inline()) ::operator delete(data_);
    data_ = Inline();
    size_ = 0;
    cap_ = 1;
  }

  // From an empty list: takes o's entries and leaves it empty.
  void Steal(NodeList& o) {
    if (o.data_ == o.Inline()) {
      if (o.size_) new (data_) RefPtr<Node>(std::move(o.data_[0]));
      size_ = o.size_;
      if (o.size_) o.data_[0].~RefPtr<Node>();
    } else {
      data_ = o.data_;
      size_ = o.size_;
      cap_ = o.cap_;
      o.data_ = o.Inline();
      o.cap_ = 1;
    }
    o.size_ = 0;
  }

  RefPtr<Node>* data_;
  std::uint32_t size_ = 0;
  std::uint32_t cap_ = 1;
  alignas(RefPtr<Node>) unsigned char one_[sizeof(RefPtr<Node>)];
};

}  // namespace UiEngine
