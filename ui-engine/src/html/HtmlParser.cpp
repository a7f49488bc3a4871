#include "html/HtmlParser.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_set>

#include "core/Utf.h"
#include "dom/ShortString.h"
#include "html/HtmlChars.h"
#include "html/HtmlTags.h"

namespace UiEngine::html {
namespace {
using namespace std::string_view_literals;

// A parsed attribute; the builder's slots are reused from tag to tag.
struct RawAttribute {
  std::string name;
  std::string value;
  bool repeat = false;  // an earlier attribute (or the element) has its name: dropped
};

// Up to this many names are compared pairwise; beyond, a set keeps the marking linear.
constexpr std::size_t kFewAttributes = 16;

// Marks each attribute whose name an earlier one of the tag or `existing` has: the first wins.
void MarkRepeats(RawAttribute* attrs, std::size_t count, const InlineVector<Attribute>& existing) {
  if (count + existing.size() <= kFewAttributes) {
    for (std::size_t k = 0; k < count; ++k) {
      bool repeat = false;
      for (std::size_t m = 0; m < k && !repeat; ++m) repeat = SameShort(attrs[m].name, attrs[k].name);
      for (std::size_t m = 0; m < existing.size() && !repeat; ++m) repeat = SameShort(existing[m].name, attrs[k].name);
      attrs[k].repeat = repeat;
    }
    return;
  }
  std::unordered_set<std::string_view> seen;
  seen.reserve(count + existing.size());
  for (const Attribute& a : existing) seen.insert(a.name);
  for (std::size_t k = 0; k < count; ++k) attrs[k].repeat = !seen.insert(attrs[k].name).second;
}

struct OpenElement {
  Element* e;
  TagId id;
};

class TreeBuilder {
 public:
  // Document mode: into doc's html/head/body. Fragment mode: into container.
  TreeBuilder(Document* doc, Element& container)
      : doc_(doc), base_(&container), baseStart_(container.children().size()), baseDepth_(container.depth()) {
    if (doc_) {
      head_ = doc_->head();
      body_ = doc_->body();
    }
    stack_.push_back({base_, kTagOther});
  }

  void Run(std::string_view s) {
    s_ = s;
    i_ = 0;
    const char* const begin = s_.data();
    const char* const end = begin + s_.size();
    while (i_ < s_.size()) {
      unsigned seen = 0;
      const char* p = begin + i_;
      const char* q = ScanText(p, end, seen);
      if (q > p) AddText(p, q, seen);
      i_ = static_cast<std::size_t>(q - begin);
      if (i_ >= s_.size()) break;
      Markup();
    }
    FlushText();
  }

 private:
  Element& Current() { return *stack_.back().e; }

  // The first c at or after `from`, or npos.
  std::size_t Find(char c, std::size_t from) const {
    if (from >= s_.size()) return std::string_view::npos;
    const char* end = s_.data() + s_.size();
    const char* p = FindByte(s_.data() + from, end, c);
    return p == end ? std::string_view::npos : static_cast<std::size_t>(p - s_.data());
  }

  void AddText(const char* p, const char* q, unsigned seen) {
    const std::size_t n = static_cast<std::size_t>(q - p);
    if (seen == 0 && text_.empty() && text_.capacity() < n) {
      // Plain ASCII (most text): widened as it is copied, into a string of its exact size
      // that the text node then takes over.
      text_ = std::wstring(p, q);
      return;
    }
    if (seen & kTextAmp)
      AppendDecodedUtf16(std::string_view(p, n), text_);
    else
      AppendUtf8AsUtf16(std::string_view(p, n), text_);
  }

  void FlushText() {
    if (text_.empty()) return;
    bool blank = std::all_of(text_.begin(), text_.end(), [](wchar_t c) { return IsHtmlSpace(c); });
    Element* parent = &Current();
    if (doc_ && parent == base_) {
      // Text between the top-level parts of a page: blanks vanish, anything else opens the body.
      if (blank && !bodyStarted_) {
        text_.clear();
        return;
      }
      parent = StartBody();
    }
    // (A fragment's own top level keeps its blanks, whatever element it goes into.)
    if (blank && parent != base_ && (LookUpTag(parent->tag()).flags & kDropsBlanks)) {
      text_.clear();
      return;
    }
    Node* last = parent->lastChild();
    if (last && last->isText() && (parent != base_ || parent->children().size() > baseStart_)) {
      last->AsText()->AppendData(text_);
    } else if (text_.capacity() - text_.size() <= 8 + text_.size() / 16) {
      Append(*parent, MakeRef<Text>(std::move(text_)));  // about its size: taken over
      text_ = std::wstring();
      return;
    } else {
      Append(*parent, MakeRef<Text>(text_));  // a copy of exact size; the buffer is reused
    }
    text_.clear();
  }

  // A page is built in its document; a fragment apart, put into place by the caller.
  // False when the node was not taken (it is freed).
  bool Append(Element& parent, RefPtr<Node> node) {
    if (doc_) return parent.AppendChild(std::move(node));
    parent.AppendParsed(std::move(node));
    return true;
  }

  Element* StartBody() {
    bodyStarted_ = true;
    if (stack_.size() == 1) stack_.push_back({body_, kTagBody});
    return body_;
  }

  void Markup() {
    const std::size_t i = i_;
    const char next = i + 1 < s_.size() ? s_[i + 1] : '\0';
    if (IsAsciiAlpha(next)) {
      StartTagAt(i);
      return;
    }
    if (next == '/') {
      if (i + 2 < s_.size() && IsAsciiAlpha(s_[i + 2])) {
        std::size_t j = i + 2;
        std::string_view name = ReadName(j, nameBuffer_);
        std::size_t e = Find('>', j);
        i_ = e == std::string_view::npos ? s_.size() : e + 1;
        if (e == std::string_view::npos) return;  // cut off inside the tag
        FlushText();
        EndTag(name);
        return;
      }
      // "</>" vanishes, "</ ..." is a bogus comment
      std::size_t e = Find('>', i + 2);
      i_ = e == std::string_view::npos ? s_.size() : e + 1;
      return;
    }
    if (next == '!' && i + 3 < s_.size() && s_[i + 2] == '-' && s_[i + 3] == '-') {
      std::size_t e = i + 4;
      while ((e = Find('-', e)) != std::string_view::npos && !(e + 2 < s_.size() && s_[e + 1] == '-' && s_[e + 2] == '>'))
        ++e;
      i_ = e == std::string_view::npos ? s_.size() : e + 3;
      return;
    }
    if (next == '!' || next == '?') {
      std::size_t e = Find('>', i + 2);
      i_ = e == std::string_view::npos ? s_.size() : e + 1;
      return;
    }
    text_.push_back(L'<');
    i_ = i + 1;
  }

  // The name at j, up to a blank, '/' or '>', lower-cased: the source itself when it has no
  // capitals, else a copy in buffer.
  std::string_view ReadName(std::size_t& j, std::string& buffer) const {
    const std::size_t start = j;
    bool upper = false;
    while (j < s_.size() && !IsSpace(s_[j]) && s_[j] != '/' && s_[j] != '>') {
      upper |= s_[j] >= 'A' && s_[j] <= 'Z';
      ++j;
    }
    if (!upper) return s_.substr(start, j - start);
    buffer.assign(s_.data() + start, j - start);
    for (char& c : buffer) c = Lower(c);
    return buffer;
  }

  // An attribute's text as stored: character references decoded, bad UTF-8 replaced.
  static void SetValue(std::string& out, std::string_view raw) {
    for (char c : raw)
      if (c == '&' || static_cast<unsigned char>(c) >= 0x80) {
        out = DecodeReferencesUtf8(raw);
        return;
      }
    AssignShort(out, raw);
  }

  void StartTagAt(std::size_t i) {
    std::size_t j = i + 1;
    const std::string_view name = ReadName(j, nameBuffer_);
    attrCount_ = 0;  // the slots are reused: no allocation per tag
    bool selfClosing = false;
    for (;;) {
      while (j < s_.size() && (IsSpace(s_[j]) || s_[j] == '/')) {
        selfClosing = s_[j] == '/';
        ++j;
      }
      if (j >= s_.size()) {
        i_ = s_.size();  // cut off inside the tag: dropped
        return;
      }
      if (s_[j] == '>') {
        ++j;
        break;
      }
      selfClosing = false;
      std::size_t ns = j;
      ++j;  // a name may begin with '='
      bool plain = true;  // lower-case ASCII
      while (j < s_.size() && !IsSpace(s_[j]) && s_[j] != '/' && s_[j] != '>' && s_[j] != '=') ++j;
      if (attrCount_ == attrs_.size()) attrs_.emplace_back();
      RawAttribute& a = attrs_[attrCount_++];
      for (std::size_t k = ns; k < j; ++k)
        if ((s_[k] >= 'A' && s_[k] <= 'Z') || static_cast<unsigned char>(s_[k]) >= 0x80) plain = false;
      if (plain) {
        AssignShort(a.name, s_.substr(ns, j - ns));
      } else {
        std::string lower;
        for (std::size_t k = ns; k < j; ++k) lower.push_back(Lower(s_[k]));
        a.name.clear();
        AppendSanitizedUtf8(lower, a.name);
      }
      a.value.clear();
      std::size_t k = j;
      while (k < s_.size() && IsSpace(s_[k])) ++k;
      if (k < s_.size() && s_[k] == '=') {
        ++k;
        while (k < s_.size() && IsSpace(s_[k])) ++k;
        if (k < s_.size() && (s_[k] == '"' || s_[k] == '\'')) {
          char q = s_[k];
          std::size_t e = Find(q, k + 1);
          if (e == std::string_view::npos) {
            i_ = s_.size();
            return;
          }
          SetValue(a.value, s_.substr(k + 1, e - k - 1));
          j = e + 1;
        } else {
          std::size_t e = k;
          while (e < s_.size() && !IsSpace(s_[e]) && s_[e] != '>') ++e;
          SetValue(a.value, s_.substr(k, e - k));
          j = e;
        }
      }
    }
    i_ = j;
    (void)selfClosing;  // as in HTML: only void elements end at once
    FlushText();
    StartTag(name, LookUpTag(name), attrs_.data(), attrCount_);
  }

  // Onto an element that may have attributes already (html, head, body): the first wins.
  static void CopyAttributes(Element& e, RawAttribute* attrs, std::size_t count) {
    MarkRepeats(attrs, count, e.attributes());
    for (std::size_t k = 0; k < count; ++k)
      if (!attrs[k].repeat) e.AddParsedAttribute(attrs[k].name, attrs[k].value);
  }

  // Pops up to and including the innermost open `tag` above the boundary tags; true if found.
  bool CloseOpen(TagId tag, std::uint32_t boundaries) {
    for (std::size_t k = stack_.size(); k-- > 1;) {
      const TagId t = stack_[k].id;
      if (t == tag) {
        stack_.resize(k);
        return true;
      }
      if (Bit(t) & boundaries) return false;
    }
    return false;
  }

  void StartTag(std::string_view tag, TagInfo info, RawAttribute* attrs, std::size_t count) {
    switch (info.id) {
      case kTagHtml:
        if (doc_) CopyAttributes(doc_->root(), attrs, count);
        return;
      case kTagHead:
        if (doc_ && !bodyStarted_) CopyAttributes(*head_, attrs, count);
        return;
      case kTagBody:
        if (doc_) {
          CopyAttributes(*body_, attrs, count);
          StartBody();
        }
        return;
      default:
        break;
    }

    const unsigned flags = info.flags;
    Element* parent;
    if (doc_ && stack_.size() == 1) {
      parent = (!bodyStarted_ && (flags & kHead)) ? head_ : StartBody();
    } else {
      if (flags & kClosesP)
        CloseOpen(kTagP, Bit(kTagButton) | Bit(kTagTable) | Bit(kTagTd) | Bit(kTagTh) | Bit(kTagDiv) | Bit(kTagLi));
      switch (info.id) {
        case kTagLi:
          CloseOpen(kTagLi, Bit(kTagUl) | Bit(kTagOl));
          break;
        case kTagDt:
        case kTagDd:
          if (!CloseOpen(kTagDt, Bit(kTagDl))) CloseOpen(kTagDd, Bit(kTagDl));
          break;
        case kTagOption:
          CloseOpen(kTagOption, Bit(kTagSelect) | Bit(kTagOptgroup) | Bit(kTagDatalist));
          break;
        case kTagOptgroup:
          CloseOpen(kTagOptgroup, Bit(kTagSelect));
          break;
        case kTagTr:
          CloseOpen(kTagTr, Bit(kTagTable) | Bit(kTagTbody) | Bit(kTagThead) | Bit(kTagTfoot));
          break;
        case kTagTd:
        case kTagTh:
          if (!CloseOpen(kTagTd, Bit(kTagTr) | Bit(kTagTable))) CloseOpen(kTagTh, Bit(kTagTr) | Bit(kTagTable));
          break;
        case kTagButton:
          CloseOpen(kTagButton, 0);
          break;
        case kTagA:
          CloseOpen(kTagA, 0);
          break;
        default:
          break;
      }
      parent = &Current();
    }

    // Depths in the tree: the base's, or head's and body's (children of the root) for a tag
    // at a page's top level.
    const std::size_t parentDepth = parent == &Current() ? baseDepth_ + stack_.size() - 1 : baseDepth_ + 1;
    const bool raw = flags & (kRawText | kEscapableRawText);
    if (parentDepth >= kMaxTreeDepth) {
      // Into an element at the deepest level only text goes: the tag makes nothing.
      if (raw) RawText(nullptr, tag, false);
      return;
    }

    RefPtr<Element> e = Element::NewParsed(tag);
    MarkRepeats(attrs, count, e->attributes());
    // Form states start from their attributes; from then on the state bits rule.
    UINT state = 0;
    for (std::size_t k = 0; k < count; ++k) {
      if (attrs[k].repeat) continue;
      const std::string& name = attrs[k].name;
      e->AddParsedAttribute(name, attrs[k].value);
      if (SameShort(name, "disabled")) state |= STATE_DISABLED;
      if (SameShort(name, "checked") || (info.id == kTagOption && SameShort(name, "selected"))) state |= STATE_CHECKED;
    }
    if (state) e->SetState(state, 0);
    Element* added = e.get();
    if (!Append(*parent, std::move(e))) added = nullptr;

    if (raw) {
      RawText(added, tag, flags & kEscapableRawText);
      return;
    }
    if (!added || (flags & kVoid)) return;
    if (parentDepth + 1 >= kMaxTreeDepth) return;  // at the deepest level: its content goes beside it
    if (doc_ && parent == head_ && stack_.size() == 1) return;  // head content other than raw text: none
    if (parent != &Current()) {
      // Inserted in head or body from the top level: continue inside it.
      stack_.push_back({parent, parent == body_ ? kTagBody : kTagHead});
    }
    stack_.push_back({added, info.id});
  }

  // Null e: the text is passed over.
  void RawText(Element* e, std::string_view tag, bool decode) {
    // Up to "</tag" followed by a blank, '/' or '>' in any letter case.
    std::size_t j = i_, end = s_.size(), after = s_.size();
    while ((j = Find('<', j)) != std::string_view::npos) {
      if (j + 1 >= s_.size() || s_[j + 1] != '/') {
        ++j;
        continue;
      }
      std::size_t k = j + 2;
      bool same = s_.size() - k >= tag.size();
      for (std::size_t n = 0; same && n < tag.size(); ++n) same = Lower(s_[k + n]) == tag[n];
      k += tag.size();
      if (same && (k >= s_.size() || IsSpace(s_[k]) || s_[k] == '/' || s_[k] == '>')) {
        end = j;
        std::size_t gt = Find('>', k);
        after = gt == std::string_view::npos ? s_.size() : gt + 1;
        break;
      }
      j += 2;
    }
    if (e) {
      std::wstring content;
      if (decode)
        AppendDecodedUtf16(s_.substr(i_, end - i_), content);
      else
        AppendUtf8AsUtf16(s_.substr(i_, end - i_), content);
      if (!content.empty()) Append(*e, MakeRef<Text>(std::move(content)));
    }
    i_ = after;
  }

  void EndTag(std::string_view tag) {
    const TagInfo info = LookUpTag(tag);
    switch (info.id) {
      case kTagHtml:
      case kTagHead:
      case kTagBody:
        return;
      case kTagBr:
        StartTag("br", info, nullptr, 0);
        return;
      default:
        break;
    }
    for (std::size_t k = stack_.size(); k-- > 1;) {
      if (info.id != kTagOther ? stack_[k].id == info.id : SameShort(stack_[k].e->tag(), tag)) {
        stack_.resize(k);
        // Keep the body open in a page: content after it still belongs to it.
        return;
      }
    }
    // No such element open: ignored.
  }

  Document* doc_;
  Element* base_;
  std::size_t baseStart_;  // base_'s children before this parse
  std::size_t baseDepth_;  // base_'s depth in its tree: stack_[k] is at baseDepth_ + k
  Element* head_ = nullptr;
  Element* body_ = nullptr;
  bool bodyStarted_ = false;
  std::vector<OpenElement> stack_;
  std::wstring text_;
  std::vector<RawAttribute> attrs_;
  std::size_t attrCount_ = 0;
  std::string nameBuffer_;  // a tag name with capitals, lower-cased
  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

void ParsePage(Document& doc, std::string_view utf8) {
  // A byte order mark is not content.
  if (utf8.size() >= 3 && utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) utf8.remove_prefix(3);
  TreeBuilder b(&doc, doc.root());
  b.Run(utf8);
}

std::vector<RefPtr<Node>> ParseFragment(std::string_view utf8) {
  RefPtr<Element> container = MakeRef<Element>("#fragment");
  TreeBuilder b(nullptr, *container);
  b.Run(utf8);
  return container->TakeChildren();
}

void ParseFragmentInto(Element& parent, std::string_view utf8) {
  TreeBuilder b(nullptr, parent);
  b.Run(utf8);
}

}  // namespace UiEngine::html
