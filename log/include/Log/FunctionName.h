#pragma once
#include <string>

namespace Log {

// The qualified name of a function from GCC's __PRETTY_FUNCTION__ text: return type,
// parameters, qualifiers and template arguments list "[with ...]" removed, the anonymous
// namespace written "`anonymous-namespace'".
// "bool Support::FileSystem::Remove(const std::wstring&)" -> "Support::FileSystem::Remove"
std::string QualifiedFunctionName(const char* prettyFunction);

} // namespace Log
