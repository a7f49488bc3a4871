/*
 * Turns a reference found in a page or sheet into one absolute URL by working on the text alone.
 * ResolveUrl cleans the reference, asks SchemeLength whether it is absolute already, and otherwise
 * takes from the base whatever the reference leaves out: scheme, origin or directory. These paths
 * all end in the same join, where RemoveDotSegments tidies the path and the query is carried over
 * unchanged.
 */
#include "core/Url.h"

#include <vector>

namespace UiEngine {
namespace {

wchar_t LowerW(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }
bool IsAlphaW(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// Length of "scheme:" at the start, or 0 (a single letter is a drive, not a scheme).
std::size_t SchemeLength(std::wstring_view s) {
  std::size_t i = 0;
  while (i < s.size() && (IsAlphaW(s[i]) || (i > 0 && ((s[i] >= L'0' && s[i] <= L'9') || s[i] == L'+' ||
                                                        s[i] == L'-' || s[i] == L'.'))))
    ++i;
  return (i >= 2 && i < s.size() && s[i] == L':') ? i + 1 : 0;
}

std::wstring RemoveDotSegments(std::wstring_view path) {
  std::vector<std::wstring_view> out;
  std::size_t i = 0;
  bool absolute = !path.empty() && path[0] == L'/';
  if (absolute) i = 1;
  bool trailing = false;
  // `<=` rather than `<` lets a path ending in a slash give one last empty segment, which keeps
  // that slash: "/a/" splits into "a" and "" and is joined as "/a/".
  while (i <= path.size()) {
    std::size_t j = path.find(L'/', i);
    if (j == std::wstring_view::npos) j = path.size();
    std::wstring_view seg = path.substr(i, j - i);
    trailing = false;
    if (seg == L".") {
      trailing = true;
    } else if (seg == L"..") {
      // With nothing left to pop, ".." is dropped, so "/../b" gives "/b".
      if (!out.empty()) out.pop_back();
      trailing = true;
    } else {
      out.push_back(seg);
    }
    i = j + 1;
  }
  std::wstring r = absolute ? L"/" : L"";
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (k) r += L'/';
    r += out[k];
  }
  // A final "." or ".." names a directory: "/a/b/.." becomes "/a/". An empty last segment has
  // already left its slash.
  if (trailing && !out.empty() && !out.back().empty()) r += L'/';
  return r;
}

}  // namespace

bool StartsWithNoCase(std::wstring_view s, std::wstring_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (LowerW(s[i]) != LowerW(prefix[i])) return false;
  return true;
}

std::wstring ResolveUrl(std::wstring_view base, std::wstring_view refIn) {
  std::wstring ref(refIn);
  while (!ref.empty() && (ref.front() == L' ' || ref.front() == L'\t' || ref.front() == L'\n' || ref.front() == L'\r'))
    ref.erase(ref.begin());
  while (!ref.empty() && (ref.back() == L' ' || ref.back() == L'\t' || ref.back() == L'\n' || ref.back() == L'\r'))
    ref.pop_back();
  for (wchar_t& c : ref)
    if (c == L'\\') c = L'/';
  if (std::size_t hash = ref.find(L'#'); hash != std::wstring::npos) ref.erase(hash);
  if (ref.empty()) return std::wstring();

  // Split a URL into "scheme://authority" and the rest.
  auto splitOrigin = [](std::wstring_view u, std::wstring_view& origin, std::wstring_view& rest) {
    std::size_t sl = SchemeLength(u);
    std::size_t i = sl;
    if (sl && u.substr(sl, 2) == L"//") {
      i = u.find(L'/', sl + 2);
      if (i == std::wstring_view::npos) i = u.size();
    }
    origin = u.substr(0, i);
    rest = u.substr(i);
  };
  auto join = [](std::wstring_view origin, std::wstring_view pathAndQuery) {
    // Dots and slashes after the '?' are data, so just the part before it is normalized.
    std::size_t q = pathAndQuery.find(L'?');
    std::wstring_view path = pathAndQuery.substr(0, q);
    std::wstring r(origin);
    r += RemoveDotSegments(path);
    if (q != std::wstring_view::npos) r += pathAndQuery.substr(q);
    return r;
  };

  // Both are views, of `ref` or of `b` below, so those strings must stay unchanged until join has
  // copied from them.
  std::wstring_view origin, rest;
  if (SchemeLength(ref)) {
    splitOrigin(ref, origin, rest);
    return join(origin, rest);
  }
  std::wstring b(base);
  for (wchar_t& c : b)
    if (c == L'\\') c = L'/';
  splitOrigin(b, origin, rest);
  if (ref.size() >= 2 && ref[0] == L'/' && ref[1] == L'/') {
    std::size_t sl = SchemeLength(b);
    std::wstring_view o2, r2;
    std::wstring whole = b.substr(0, sl) + ref;
    splitOrigin(whole, o2, r2);
    return join(o2, r2);
  }
  if (ref[0] == L'/') return join(origin, ref);
  // The query goes first, or a slash inside it would be taken for the end of the directory.
  std::wstring_view basePath = rest.substr(0, rest.find(L'?'));
  std::size_t slash = basePath.rfind(L'/');
  std::wstring dir = slash == std::wstring_view::npos ? std::wstring(L"/") : std::wstring(basePath.substr(0, slash + 1));
  if (ref[0] == L'?') return join(origin, std::wstring(basePath) + ref);
  return join(origin, dir + ref);
}

}  // namespace UiEngine
