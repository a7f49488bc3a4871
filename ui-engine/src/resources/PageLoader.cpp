/*
 * Turns page text into a styled Document and fills it with what the page refers to. ParseDocument
 * parses, loads and then restyles, in that order, so the cascade sees each sheet that loading
 * added. Loader walks the elements; links, imports, fonts and images all go through Fetch, which
 * records each answer in the document. The document's resources, the set of seen sheets and the
 * stop flag are shared by the whole run, and once the flag is set no further request goes out.
 */
#include "resources/PageLoader.h"

#include <set>
#include <string>

#include "core/Url.h"
#include "core/Utf.h"
#include "css/StyleSheet.h"
#include "html/HtmlParser.h"

namespace UiEngine {
namespace {

// A sheet at this depth is still added, but its own imports are not followed. Sheets of link and
// style elements start at 0.
constexpr int kMaxImportDepth = 16;

// Only the list is lowercased, so `word` must be passed in lowercase: "Alternate StyleSheet"
// contains "stylesheet". Whole words are compared, never parts of them.
bool HasWordNoCase(std::string_view list, std::string_view word) {
  std::size_t i = 0;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  while (i < list.size()) {
    while (i < list.size() && IsHtmlSpace(static_cast<unsigned char>(list[i]))) ++i;
    std::size_t start = i;
    while (i < list.size() && !IsHtmlSpace(static_cast<unsigned char>(list[i]))) ++i;
    std::string_view w = list.substr(start, i - start);
    if (w.size() == word.size()) {
      bool same = true;
      for (std::size_t k = 0; k < w.size() && same; ++k) same = lower(w[k]) == word[k];
      if (same) return true;
    }
  }
  return false;
}

class Loader {
 public:
  Loader(Document& doc, ResourceLoader* loader) : doc_(doc), loader_(loader) {}

  void Run() {
    // Document order over a snapshot: loading runs host code.
    std::vector<RefPtr<Element>> elements;
    std::vector<Element*> stack{&doc_.root()};
    while (!stack.empty()) {
      Element* e = stack.back();
      stack.pop_back();
      // The reference keeps the element alive even if host code removes it from the tree during a
      // load.
      elements.push_back(RefPtr<Element>(e));
      const auto& kids = e->children();
      // Children are pushed last to first, so the first child is popped next and the list comes
      // out in document order.
      for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (Element* c = (*it)->AsElement()) stack.push_back(c);
    }
    for (auto& e : elements) {
      if (stopped_) return;
      Visit(*e);
    }
  }

  bool stopped() const { return stopped_; }

 private:
  void Visit(Element& e) {
    const std::string& tag = e.tag();
    if (tag == "link") {
      const std::string* rel = e.GetAttribute("rel");
      const std::string* href = e.GetAttribute("href");
      if (rel && href && HasWordNoCase(*rel, "stylesheet")) LoadSheet(Resolve(*href), 0);
    } else if (tag == "style") {
      auto sheet = css::ParseStyleSheet(Utf16ToUtf8(e.TextContent()), doc_.baseUrl(), css::Origin::Author);
      AddSheet(sheet, 0);
    } else if (tag == "img") {
      if (const std::string* src = e.GetAttribute("src")) Fetch(Resolve(*src), RT_DATA_IMAGE);
    }
    if (const std::string* style = e.GetAttribute("style")) {
      // The images of a style attribute (its declarations are the cascade's).
      for (const css::Declaration& d : css::ParseDeclarationList(*style, doc_.baseUrl())) {
        std::size_t at = 0;
        // Only the quoted form is found. In url("a.png") at 0 the address runs from 5 up to 10,
        // and the search goes on at 12.
        while ((at = d.value.find("url(\"", at)) != std::string::npos) {
          std::size_t end = d.value.find("\")", at + 5);
          if (end == std::string::npos) break;
          std::string u;
          for (std::size_t k = at + 5; k < end; ++k) {
            if (d.value[k] == '\\' && k + 1 < end) ++k;
            u.push_back(d.value[k]);
          }
          // No Resolve here: the declarations were parsed against the document's base URL.
          if (!u.empty()) Fetch(Utf8ToUtf16(u), RT_DATA_IMAGE);
          at = end + 2;
        }
      }
    }
  }

  std::wstring Resolve(const std::string& ref) { return ResolveUrl(doc_.baseUrl(), Utf8ToUtf16(ref)); }

  std::shared_ptr<const std::vector<std::uint8_t>> Fetch(const std::wstring& url, UINT type) {
    if (url.empty() || stopped_) return nullptr;
    // A recorded failure counts as an answer too: its null bytes come back and the loader isn't
    // asked again.
    if (const Resource* r = doc_.ResourceFor(url)) return r->bytes;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    if (loader_) bytes = loader_->Load(url, type);
    // Asked after the load, since the stop can happen during it; bytes that did arrive are still
    // recorded below.
    if (loader_ && loader_->Stopped()) stopped_ = true;
    doc_.AddResource(Resource{url, type, bytes});
    return doc_.ResourceFor(url)->bytes;
  }

  void LoadSheet(const std::wstring& url, int depth) {
    if (url.empty() || !sheetsSeen_.insert(url).second) return;  // each sheet once, cycles end here
    auto bytes = Fetch(url, RT_DATA_STYLE);
    if (!bytes || bytes->empty()) return;
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // Drops a UTF-8 byte order mark, which would otherwise run into the first rule.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.remove_prefix(3);
    AddSheet(css::ParseStyleSheet(text, url, css::Origin::Author), depth);
  }

  void AddSheet(const std::shared_ptr<css::StyleSheet>& sheet, int depth) {
    // Imports are added ahead of the sheet that names them, so its own rules come later in the
    // document's sheet order.
    if (depth < kMaxImportDepth)
      for (const std::wstring& imp : sheet->imports) LoadSheet(imp, depth + 1);
    doc_.AddStyleSheet(sheet);
    for (const css::FontFaceRule& face : sheet->fontFaces) {
      for (const std::wstring& src : face.sources) {
        auto bytes = Fetch(src, RT_DATA_FONT);
        if (bytes && !bytes->empty()) {
          doc_.AddFontFace(FontFace{face.family, face.weight, face.style, src, bytes});
          // The first source with bytes supplies the face; later ones are fallbacks and aren't
          // requested.
          break;
        }
      }
    }
    for (const std::wstring& img : sheet->images) Fetch(img, RT_DATA_IMAGE);
  }

  Document& doc_;
  ResourceLoader* loader_;
  std::set<std::wstring> sheetsSeen_;
  bool stopped_ = false;
};

}  // namespace

bool LoadSubresources(Document& doc, ResourceLoader* loader) {
  // The document holds the loader only while the run lasts; the pointer is cleared before
  // returning.
  doc.loader = loader;
  Loader l(doc, loader);
  l.Run();
  doc.loader = nullptr;
  return !l.stopped();
}

std::unique_ptr<Document> ParseDocument(std::string_view utf8, std::wstring baseUrl, ResourceLoader* loader) {
  auto doc = std::make_unique<Document>(std::move(baseUrl));
  html::ParsePage(*doc, utf8);
  // The result is not used: a load that stopped early still yields a document, styled with what
  // had arrived.
  LoadSubresources(*doc, loader);
  doc->Restyle();
  return doc;
}

}  // namespace UiEngine
