// The tags the tree builder treats by name, and what it does with each: void, raw text,
// head content, closing an open p, dropping blank text.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

#include "dom/ShortString.h"

namespace UiEngine::html {

// Each flag is its own bit, so one tag can carry several: hr is kVoid | kClosesP, 1 + 16 = 17.
enum TagFlag : unsigned {
  kVoid = 1,
  kRawText = 2,
  kEscapableRawText = 4,
  kHead = 8,
  kClosesP = 16,       // a start tag that closes an open p
  kDropsBlanks = 32,   // whitespace-only text directly inside shows nothing
};

// The tags the tree builder treats by name.
enum TagId : std::uint8_t {
  // Means no id of its own, not unknown: address has this id and still carries kClosesP.
  kTagOther,
  kTagHtml, kTagHead, kTagBody, kTagBr, kTagP, kTagLi, kTagDt, kTagDd, kTagOption, kTagOptgroup, kTagDatalist,
  kTagSelect, kTagTr, kTagTd, kTagTh, kTagTable, kTagTbody, kTagThead, kTagTfoot, kTagButton, kTagA, kTagDiv,
  kTagUl, kTagOl, kTagDl,
};
// A one-bit mask, so a set of tags can be tested with a single AND: kTagP is 5 and gives 32. The
// highest id now is kTagDl, 25; ids must stay below 32, or the shift is undefined.
constexpr std::uint32_t Bit(TagId t) { return 1u << t; }

// The defaults are the answer for a tag that is not in the table: no id and no flags.
struct TagInfo {
  TagId id = kTagOther;
  unsigned flags = 0;
};

struct KnownTag {
  std::string_view name;
  TagId id;
  unsigned flags;
};
// In alphabetical order: the entries of one first letter are together.
constexpr KnownTag kKnownTags[] = {
    {"a", kTagA, 0},
    {"address", kTagOther, kClosesP},
    {"area", kTagOther, kVoid},
    {"article", kTagOther, kClosesP},
    {"aside", kTagOther, kClosesP},
    {"base", kTagOther, kVoid | kHead},
    {"blockquote", kTagOther, kClosesP},
    {"body", kTagBody, 0},
    {"br", kTagBr, kVoid},
    {"button", kTagButton, 0},
    {"col", kTagOther, kVoid},
    {"datalist", kTagDatalist, 0},
    {"dd", kTagDd, kClosesP},
    {"details", kTagOther, kClosesP},
    {"div", kTagDiv, kClosesP},
    {"dl", kTagDl, kClosesP},
    {"dt", kTagDt, kClosesP},
    {"embed", kTagOther, kVoid},
    {"fieldset", kTagOther, kClosesP},
    {"figure", kTagOther, kClosesP},
    {"footer", kTagOther, kClosesP},
    {"form", kTagOther, kClosesP},
    {"h1", kTagOther, kClosesP},
    {"h2", kTagOther, kClosesP},
    {"h3", kTagOther, kClosesP},
    {"h4", kTagOther, kClosesP},
    {"h5", kTagOther, kClosesP},
    {"h6", kTagOther, kClosesP},
    {"head", kTagHead, kDropsBlanks},
    {"header", kTagOther, kClosesP},
    {"hr", kTagOther, kVoid | kClosesP},
    {"html", kTagHtml, kDropsBlanks},
    {"img", kTagOther, kVoid},
    {"input", kTagOther, kVoid},
    {"li", kTagLi, kClosesP},
    {"link", kTagOther, kVoid | kHead},
    {"main", kTagOther, kClosesP},
    {"menu", kTagOther, kClosesP},
    {"meta", kTagOther, kVoid | kHead},
    {"nav", kTagOther, kClosesP},
    {"noscript", kTagOther, kHead},
    {"ol", kTagOl, kClosesP},
    {"optgroup", kTagOptgroup, kDropsBlanks},
    {"option", kTagOption, 0},
    {"p", kTagP, kClosesP},
    {"param", kTagOther, kVoid},
    {"pre", kTagOther, kClosesP},
    {"script", kTagOther, kRawText | kHead},
    {"section", kTagOther, kClosesP},
    {"select", kTagSelect, kDropsBlanks},
    {"source", kTagOther, kVoid},
    {"style", kTagOther, kRawText | kHead},
    {"table", kTagTable, kClosesP | kDropsBlanks},
    {"tbody", kTagTbody, kDropsBlanks},
    {"td", kTagTd, 0},
    {"textarea", kTagOther, kEscapableRawText},
    {"tfoot", kTagTfoot, kDropsBlanks},
    {"th", kTagTh, 0},
    {"thead", kTagThead, kDropsBlanks},
    {"title", kTagOther, kEscapableRawText | kHead},
    {"tr", kTagTr, kDropsBlanks},
    {"track", kTagOther, kVoid},
    {"ul", kTagUl, kClosesP},
    {"wbr", kTagOther, kVoid}
};

// Where each first letter's entries begin in kKnownTags.
struct KnownTagIndex {
  // One start per letter plus a closing end, so letter c owns the entries from first[c] up to
  // first[c + 1]. Positions are held in a byte, which limits the table to 255 entries.
  std::uint8_t first[27] = {};
  constexpr KnownTagIndex() {
    std::size_t k = 0;
    // k only moves forward. The five "a" entries put the start of "b" at 5, and its five put "c"
    // at 10. A letter without entries, such as g, gets the same start as the next one, an empty
    // range. An entry out of letter order would stop k for good, leaving it and those after it in
    // no range.
    for (int c = 0; c < 26; ++c) {
      first[c] = static_cast<std::uint8_t>(k);
      while (k < std::size(kKnownTags) && kKnownTags[k].name[0] == 'a' + c) ++k;
    }
    // Gives z an end, so the lookup needs no special case for the last letter.
    first[26] = static_cast<std::uint8_t>(k);
  }
};
constexpr KnownTagIndex kKnownTagIndex;

// Compares only with names that share the first letter: "br" searches entries 5 to 9 and matches
// at 8. Names are expected in lower case.
inline TagInfo LookUpTag(std::string_view t) {
  if (t.empty()) return {};
  const unsigned c = static_cast<unsigned char>(t[0]) - 'a';
  // The subtraction is unsigned, so characters below 'a', capitals and digits among them, wrap to
  // huge values and this one test rejects both sides.
  if (c >= 26) return {};
  for (std::size_t k = kKnownTagIndex.first[c]; k < kKnownTagIndex.first[c + 1]; ++k)
    if (SameShort(kKnownTags[k].name, t)) return {kKnownTags[k].id, kKnownTags[k].flags};
  return {};
}

}  // namespace UiEngine::html
