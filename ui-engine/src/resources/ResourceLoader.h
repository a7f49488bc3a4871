// Where a loading document gets its sub-resources from.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace UiEngine {

class ResourceLoader {
 public:
  virtual ~ResourceLoader() = default;
  // The bytes of an absolute URL ("app://base/styles/x.css"); null or empty = missing.
  // Asked at most once per URL and document.
  virtual std::shared_ptr<const std::vector<std::uint8_t>> Load(const std::wstring& url, UINT dataType) = 0;
  // True once no more requests should be made (the window went away under a request).
  virtual bool Stopped() const { return false; }
};

}  // namespace UiEngine
