/*
 * Answers questions about a property from one constant table, built from the property list in enum
 * order, so that a Property's number is its index.
 */
#include "css/Property.h"

#include <array>
#include <unordered_map>

namespace UiEngine {
namespace {
struct Info {
  std::string_view name;
  bool inherited;
};
constexpr std::array<Info, kPropertyCount> kInfo = {{
#define UIENGINE_PROPERTY_INFO(id, name, inherited) {name, inherited},
    UIENGINE_PROPERTIES(UIENGINE_PROPERTY_INFO)
#undef UIENGINE_PROPERTY_INFO
}};
}  // namespace

std::string_view PropertyName(Property p) { return kInfo[static_cast<std::size_t>(p)].name; }

std::optional<Property> PropertyFromName(std::string_view name) {
  // Built on the first call and kept. Its keys view the table's string literals, which live as
  // long as the program.
  static const std::unordered_map<std::string_view, Property> byName = [] {
    std::unordered_map<std::string_view, Property> m;
    for (std::size_t i = 0; i < kPropertyCount; ++i) m.emplace(kInfo[i].name, static_cast<Property>(i));
    return m;
  }();
  auto it = byName.find(name);
  if (it == byName.end()) return std::nullopt;
  return it->second;
}

bool IsInherited(Property p) { return kInfo[static_cast<std::size_t>(p)].inherited; }

}  // namespace UiEngine
