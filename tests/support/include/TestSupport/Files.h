#pragma once
#include <string>
#include <vector>

namespace TestSupport {

// The bytes of a file; empty (and a failed test) when it cannot be read.
std::string ReadFileBytes(const std::wstring& path);

// Names of the files (not folders) directly in a folder, sorted.
std::vector<std::wstring> ListFiles(const std::wstring& folder);

bool IsFolder(const std::wstring& path);

} // namespace TestSupport
