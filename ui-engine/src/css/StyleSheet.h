// A parsed style sheet. Parsing recovers as CSS does: a bad declaration is skipped, a bad
// rule dropped, the rest kept; at-rules other than @font-face and @import are skipped.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "css/Property.h"
#include "css/Selector.h"

namespace UiEngine::css {

enum class Origin : std::uint8_t { UserAgent = 0, Author = 1, Inline = 2 };

struct Declaration {
  Property property;
  std::string value;  // trimmed, without !important; url(...) resolved to an absolute URL
  bool important = false;
};

struct StyleRule {
  SelectorList selectors;
  std::vector<Declaration> declarations;
};

struct FontFaceRule {
  std::wstring family;
  std::string weight = "normal";
  std::string style = "normal";
  std::vector<std::wstring> sources;  // resolved URLs of src: url(...), in order
};

class StyleSheet {
 public:
  std::wstring url;  // what relative URLs resolve against
  Origin origin = Origin::Author;
  std::vector<StyleRule> rules;
  std::vector<FontFaceRule> fontFaces;
  std::vector<std::wstring> imports;  // resolved URLs of @import, in order
  std::vector<std::wstring> images;   // resolved URLs of url() in declarations, in order
};

std::shared_ptr<StyleSheet> ParseStyleSheet(std::string_view text, const std::wstring& url, Origin origin);
// The declarations of a style="" attribute (url() resolved against baseUrl).
std::vector<Declaration> ParseDeclarationList(std::string_view text, const std::wstring& baseUrl);

// The built-in sheet with the HTML elements' defaults.
std::shared_ptr<const StyleSheet> UserAgentStyleSheet();

}  // namespace UiEngine::css
