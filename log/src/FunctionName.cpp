#include "Log/FunctionName.h"

#include <cstring>

namespace Log {
namespace {

// Index of the bracket that opens the one closing at 'close', or npos.
size_t MatchingOpen(const std::string& s, size_t close, char open, char shut) {
  int depth = 0;
  for (size_t i = close + 1; i-- > 0;) {
    if (s[i] == shut)
      ++depth;
    else if (s[i] == open && --depth == 0)
      return i;
  }
  return std::string::npos;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
    s.replace(pos, from.size(), to);
}

} // namespace

std::string QualifiedFunctionName(const char* prettyFunction) {
  if (prettyFunction == nullptr)
    return std::string();
  std::string s(prettyFunction);

  // "... [with T = int]" of a template.
  const size_t with = s.rfind(" [with ");
  if (with != std::string::npos)
    s.erase(with);

  // The parameter list: the last parenthesis pair (qualifiers such as " const" may follow).
  // A lambda's text ends in "<lambda(...)>" and has no parameter list of its own.
  const size_t last = s.find_last_not_of(' ');
  const size_t close = s.rfind(')');
  if (close != std::string::npos && last != std::string::npos && s[last] != '>') {
    const size_t open = MatchingOpen(s, close, '(', ')');
    if (open != std::string::npos)
      s.erase(open);
  }

  // The return type ends at the last blank outside template brackets and parentheses.
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '<' || c == '(')
      ++depth;
    else if ((c == '>' || c == ')') && depth > 0)
      --depth;
    else if (c == ' ' && depth == 0) {
      // "operator new", "operator bool" keep their blank.
      if (i >= 8 && s.compare(i - 8, 8, "operator") == 0)
        continue;
      start = i + 1;
    }
  }
  s.erase(0, start);
  while (!s.empty() && (s.front() == '*' || s.front() == '&'))
    s.erase(0, 1);

  ReplaceAll(s, "{anonymous}", "`anonymous-namespace'");
  return s;
}

} // namespace Log
