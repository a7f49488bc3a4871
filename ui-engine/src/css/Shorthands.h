// A declaration expanded into the longhands it stands for: each shorthand into all of its
// longhands (a keyword such as inherit into each of them), a longhand as it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "css/StyleSheet.h"

namespace UiEngine::css {

// Appends the longhands of `name: value` to out; false, appending nothing, when the property
// is unknown or the value invalid for it.
bool AddDeclaration(std::string_view name, const std::string& value, bool important, std::vector<Declaration>& out);

}  // namespace UiEngine::css
