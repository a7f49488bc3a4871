#pragma once
// Removal of file-system entries without throwing; failures are logged with their code.
#include <string>

namespace Support {
namespace FileSystem {

bool Remove(const std::wstring& path);
bool RemoveAll(const std::wstring& path);
std::wstring Combine(const std::wstring& first, const std::wstring& second);

} // namespace FileSystem
} // namespace Support
