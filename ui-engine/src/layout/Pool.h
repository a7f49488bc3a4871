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
}  // namespace UiEngine::layout
