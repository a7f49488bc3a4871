#pragma once
// Internal: the attributes by which the folder walks, the file-system search and the removal
// tell folders, files and links apart, read without following links. A test replaces them
// for chosen paths to stand for links, which Wine cannot make.
#include "RemovalTool/ProductFinder.h"

#include <windows.h>

#include <functional>
#include <string>

namespace RemovalTool {
namespace Detail {

// Given a path and the attributes Windows reports for it (INVALID_FILE_ATTRIBUTES when it is
// absent), returns the attributes to go by.
using AttributeFilter = std::function<DWORD(const std::wstring& path, DWORD attributes)>;

// Replaces the filter for the whole process; an empty one restores the plain reading.
void SetAttributeFilter(AttributeFilter filter);

// The entry's own attributes (GetFileAttributesW, which does not follow a link at the path).
DWORD EntryAttributes(const std::wstring& path);
// The attributes an enumeration reported for an entry at that path.
DWORD EnumeratedAttributes(const std::wstring& path, DWORD attributes);

// Removes a link itself (a folder link as a folder, a file link as a file), recording a
// failure with its code while the link is still there.
void RemoveLink(const std::wstring& link, DWORD attributes, FailureMap& failures);

// A folder without entries, or a file of size 0; an entry that cannot be examined is not.
bool IsEmptyEntry(const std::wstring& path);

inline bool IsAbsent(DWORD attributes) { return attributes == INVALID_FILE_ATTRIBUTES; }
inline bool IsLink(DWORD attributes) {
  return !IsAbsent(attributes) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
// A folder that the walks may go into: a folder that is no link.
inline bool IsPlainFolder(DWORD attributes) {
  return !IsAbsent(attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !IsLink(attributes);
}

} // namespace Detail
} // namespace RemovalTool
