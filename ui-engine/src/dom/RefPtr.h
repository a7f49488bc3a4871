// An owning pointer to an intrusively counted object (T has AddRef/Release).
#pragma once

#include <cstddef>
#include <utility>

namespace UiEngine {

template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}
  explicit RefPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  RefPtr(const RefPtr& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  RefPtr(RefPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  template <class U>
  RefPtr(const RefPtr<U>& o) : p_(o.get()) {
    if (p_) p_->AddRef();
  }
  template <class U>
  RefPtr(RefPtr<U>&& o) noexcept : p_(o.Leak()) {}
  ~RefPtr() {
    if (p_) p_->Release();
  }
  RefPtr& operator=(RefPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Gives up the reference without releasing it.
  T* Leak() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  // Takes over a reference already counted for us.
  static RefPtr Adopt(T* p) {
    RefPtr r;
    r.p_ = p;
    return r;
  }

  friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.p_ == b.p_; }
  friend bool operator!=(const RefPtr& a, const RefPtr& b) { return a.p_ != b.p_; }

 private:
  T* p_ = nullptr;
};

// A new object whose only reference is the returned pointer.
template <class T, class... A>
RefPtr<T> MakeRef(A&&... a) {
  return RefPtr<T>(new T(std::forward<A>(a)...));
}

}  // namespace UiEngine
