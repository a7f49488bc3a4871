// Blocks of one size handed out from large chunks: the boxes and inline contents of a long
// list are made and freed by the thousand, and one heap call per chunk costs far less than
// one per row. The engine runs on the window's thread only; nothing here locks.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace UiEngine::layout {

template <std::size_t Size>
class Pool {
 public:
  static void* Allocate() {
    Pool& p = Instance();
    if (!p.free_) p.Grow();
    Node* n = p.free_;
    p.free_ = n->next;
    return n;
  }
  static void Free(void* block) {
    if (!block) return;
    Pool& p = Instance();
    Node* n = static_cast<Node*>(block);
    n->next = p.free_;
    p.free_ = n;
  }

 private:
  union Node {
    Node* next;
    alignas(std::max_align_t) unsigned char bytes[Size];
  };
  static Pool& Instance() {
    static Pool pool;
    return pool;
  }
  void Grow() {
    constexpr std::size_t kPerChunk = 256;
    Node* chunk = static_cast<Node*>(::operator new(sizeof(Node) * kPerChunk));
    chunks_.push_back(chunk);
    for (std::size_t i = 0; i < kPerChunk; ++i) {
      chunk[i].next = free_;
      free_ = &chunk[i];
    }
  }
  ~Pool() {
    for (Node* c : chunks_) ::operator delete(c);
  }
  Node* free_ = nullptr;
  std::vector<Node*> chunks_;
};

// Gives a class its own pool (derived classes of another size use the heap).
#define UIENGINE_POOLED(Type)                                                              \
  static void* operator new(std::size_t size) {                                            \
    return size == sizeof(Type) ? ::UiEngine::layout::Pool<sizeof(Type)>::Allocate()       \
                                : ::operator new(size);                                    \
  }                                                                                        \
  static void operator delete(void* p, std::size_t size) {                                 \
    if (size == sizeof(Type)) ::UiEngine::layout::Pool<sizeof(Type)>::Free(p);             \
    else ::operator delete(p);                                                             \
  }
// An allocator for the text of a line holder: blocks of a few size classes from pools.
template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) {}
  T* allocate(std::size_t n) {
    std::size_t bytes = n * sizeof(T);
    if (bytes <= 64) return static_cast<T*>(Pool<64>::Allocate());
    if (bytes <= 128) return static_cast<T*>(Pool<128>::Allocate());
    if (bytes <= 256) return static_cast<T*>(Pool<256>::Allocate());
    if (bytes <= 512) return static_cast<T*>(Pool<512>::Allocate());
    return static_cast<T*>(::operator new(bytes));
  }
  void deallocate(T* p, std::size_t n) {
    std::size_t bytes = n * sizeof(T);
    if (bytes <= 64) Pool<64>::Free(p);
    else if (bytes <= 128) Pool<128>::Free(p);
    else if (bytes <= 256) Pool<256>::Free(p);
    else if (bytes <= 512) Pool<512>::Free(p);
    else ::operator delete(p);
  }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const { return true; }
  template <class U>
  bool operator!=(const PoolAllocator<U>&) const { return false; }
};

}  // namespace UiEngine::layout
