#pragma once
// Owning holders of Windows handles, one per kind: each is closed exactly once, also when an
// exception or an early return leaves the scope that opened it.
#include <windows.h>

#include <string>
#include <utility>

namespace WinCommon {

template <class Traits>
class UniqueHandle {
public:
  using Type = typename Traits::Type;

  UniqueHandle() = default;
  explicit UniqueHandle(Type handle) : handle_(handle) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other)
      Reset(other.Release());
    return *this;
  }

  bool Valid() const { return Traits::Valid(handle_); }
  explicit operator bool() const { return Valid(); }
  Type Get() const { return handle_; }
  // For functions that hand a new handle out through a pointer; closes the one held first.
  Type* Put() {
    Reset();
    return &handle_;
  }
  Type Release() { return std::exchange(handle_, Traits::Empty()); }
  void Reset(Type handle = Traits::Empty()) {
    if (Traits::Valid(handle_))
      Traits::Close(handle_);
    handle_ = handle;
  }

private:
  Type handle_ = Traits::Empty();
};

// Kernel objects (processes, threads, tokens, snapshots, files): CloseHandle. Both null and
// INVALID_HANDLE_VALUE mean "none", as the functions that open them differ in which they give.
struct KernelHandleTraits {
  using Type = HANDLE;
  static Type Empty() { return nullptr; }
  static bool Valid(Type handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
  static void Close(Type handle) { CloseHandle(handle); }
};
using KernelHandle = UniqueHandle<KernelHandleTraits>;

// FindFirstFileW / FindFirstFileExW enumerations: FindClose.
struct FindHandleTraits {
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static bool Valid(Type handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
  static void Close(Type handle) { FindClose(handle); }
};
using FindHandle = UniqueHandle<FindHandleTraits>;

// Open registry keys: RegCloseKey. The predefined roots are never held.
struct RegistryKeyTraits {
  using Type = HKEY;
  static Type Empty() { return nullptr; }
  static bool Valid(Type key) { return key != nullptr; }
  static void Close(Type key) { RegCloseKey(key); }
};

class RegistryKey : public UniqueHandle<RegistryKeyTraits> {
public:
  RegistryKey() = default;
  // Opens root\path with the access mask; check Valid() or the result of Open.
  RegistryKey(HKEY root, const std::wstring& path, REGSAM access) { Open(root, path, access); }

  // The RegOpenKeyExW result; on failure the object holds no key.
  LSTATUS Open(HKEY root, const std::wstring& path, REGSAM access) {
    HKEY key = nullptr;
    const LSTATUS status = RegOpenKeyExW(root, path.c_str(), 0, access, &key);
    Reset(status == ERROR_SUCCESS ? key : nullptr);
    return status;
  }
};

} // namespace WinCommon
