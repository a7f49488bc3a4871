// The document half of the call table. Every element call checks its handle against
// the registry of live elements first: a null, stale or foreign handle gets
// SCDOM_INVALID_HANDLE and nothing is dereferenced.
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "api/Calls.h"
#include "core/Failure.h"
#include "core/Url.h"
#include "core/Utf.h"
#include "css/Selector.h"
#include "dom/Document.h"
#include "html/HtmlParser.h"
#include "resources/PageLoader.h"
#include "value/Value.h"
#include "window/WindowState.h"

namespace UiEngine {
namespace {

// Used by LoadHtml when the caller passes a null or empty base URL.
constexpr wchar_t kDefaultBase[] = L"app://base/";

// Sub-resources asked of the window's host: the host answers with SciterDataReady from
// inside its callback.
class HostLoader final : public ResourceLoader {
 public:
  explicit HostLoader(HWND hwnd) : hwnd_(hwnd) {}

  // Sends SC_LOAD_DATA to the window's callback and waits for it to return. The host can answer in
  // two ways: by calling DataReady from inside the callback, which fills pending through
  // ws->pendingLoad, or by setting outData and outDataSize in the record. Returns null when the
  // window has no state or no callback, or when the host gave no bytes.
  std::shared_ptr<const std::vector<std::uint8_t>> Load(const std::wstring& url, UINT dataType) override {
    WindowState* ws = FindWindowState(hwnd_);
    if (!ws || !ws->callback) return nullptr;
    PendingLoad pending;
    pending.url = url;
    SCN_LOAD_DATA rec{};
    rec.code = SC_LOAD_DATA;
    rec.hwnd = hwnd_;
    rec.uri = pending.url.c_str();
    rec.dataType = dataType;
    // The id is the address of a local, so it means something only until this call returns.
    rec.requestId = &pending;
    {
      // Declared before current, so it is destroyed after it: pendingLoad is put back while the
      // dispatch scope still covers the window's state. After this block ws is not used again,
      // because the state may be torn down once the scope ends.
      DispatchScope scope(*ws);
      // The request in progress is this one until the callback returns, or throws.
      struct Current {
        WindowState& ws;
        // A callback may start another load, so requests nest. Saving the outer one lets DataReady
        // answer the innermost request and then go on with the one around it.
        PendingLoad* outer;
        ~Current() { ws.pendingLoad = outer; }
      } current{*ws, ws->pendingLoad};
      ws->pendingLoad = &pending;
      ws->callback(reinterpret_cast<SCITER_CALLBACK_NOTIFICATION*>(&rec), ws->callbackParam);
      if (scope.destroyed()) stopped_ = true;
    }
    // Bytes given through DataReady win over outData. An empty delivery does not count as an
    // answer here and falls through to the record.
    if (pending.delivered && !pending.bytes.empty())
      return std::make_shared<const std::vector<std::uint8_t>>(std::move(pending.bytes));
    // The host's buffer is copied, so the result does not depend on it after the return.
    if (rec.outData && rec.outDataSize)
      return std::make_shared<const std::vector<std::uint8_t>>(rec.outData, rec.outData + rec.outDataSize);
    return nullptr;
  }

  // Once true it stays true for this loader. LoadFile checks it before it goes on to build a page.
  bool Stopped() const override { return stopped_; }

 private:
  HWND hwnd_;
  bool stopped_ = false;
};

// After a change through a call: the window repaints what the change touched.
void Touch(const Element& e) {
  // The null rectangle marks the whole client area, not just the element's box. An element without
  // a document, or a document without a window, needs no repaint.
  if (Document* d = e.document())
    if (d->window) InvalidateRect(d->window, nullptr, FALSE);
}

// ---- engine

int startCount = 0;

// The count stops at zero, so a surplus stop is ignored and does not cancel a later start.
void WINAPI StartStop(BOOL start) {
  if (start)
    ++startCount;
  else if (startCount > 0)
    --startCount;
}

// A null window sets the option for the engine as a whole. Option numbers are stored without being
// checked, so an unknown one also gets TRUE.
BOOL WINAPI SetOption(HWND hwnd, UINT option, UINT_PTR value) {
  return Guarded("SciterSetOption", FALSE, [&]() -> BOOL {
    if (hwnd)
      WindowStateFor(hwnd).options[option] = value;
    else
      EngineOptions()[option] = value;
    return TRUE;
  });
}

BOOL WINAPI GraphicsCaps(LPUINT caps) {
  if (caps) *caps = 1;  // GDI+
  return TRUE;
}

// Each window has one callback, and a later call replaces the earlier one together with its param.
// With a null cb, HostLoader::Load returns null without asking anyone.
void WINAPI SetCallback(HWND hwnd, LPSciterHostCallback cb, LPVOID param) {
  Guarded("SciterSetCallback", [&] {
    if (!hwnd) return;
    WindowState& ws = WindowStateFor(hwnd);
    ws.callback = cb;
    ws.callbackParam = param;
  });
}

// One handler per window: procedure, tag and subscription are replaced together by the next call.
SCDOM_RESULT WINAPI AttachEventHandler(HWND hwnd, LPELEMENT_EVENT_PROC pep, LPVOID tag, UINT subscription) {
  return Guarded("SciterWindowAttachEventHandler", SCDOM_OPERATION_FAILED, [&]() -> SCDOM_RESULT {
    if (!hwnd) return SCDOM_INVALID_HWND;
    WindowState& ws = WindowStateFor(hwnd);
    ws.elementProc = pep;
    ws.elementTag = tag;
    ws.subscription = subscription;
    return SCDOM_OK;
  });
}

// ---- pages

BOOL LoadPage(HWND hwnd, const BYTE* html, UINT size, const std::wstring& base) {
  // The new page is built apart from the window's state and moved in as the last step. Host
  // callbacks run while sub-resources load, and until the move they see the former page; a load
  // that returns FALSE leaves that page in place.
  auto doc = std::make_unique<Document>(base);
  doc->window = hwnd;
  if (html && size) html::ParsePage(*doc, std::string_view(reinterpret_cast<const char*>(html), size));
  HostLoader loader(hwnd);
  if (!LoadSubresources(*doc, &loader)) return FALSE;  // the window went away meanwhile
  // Looked up only now, because the callbacks run by LoadSubresources may have destroyed the
  // window; a pointer taken before them could dangle.
  WindowState* ws = FindWindowState(hwnd);
  if (!ws) return FALSE;
  // Runs after the sub-resources are in, so that the first styles can take them into account.
  doc->Restyle();
  ws->baseUrl = base;
  ws->document = std::move(doc);
  InvalidateRect(hwnd, nullptr, FALSE);
  return TRUE;
}

BOOL WINAPI LoadHtml(HWND hwnd, LPCBYTE html, UINT size, LPCWSTR baseUrl) {
  return Guarded("SciterLoadHtml", FALSE, [&]() -> BOOL {
    if (!hwnd) return FALSE;
    // Called for its effect on the window's state alone: LoadPage looks the state up with
    // FindWindowState and gives up when there is none.
    WindowStateFor(hwnd);
    std::wstring base = baseUrl && *baseUrl ? baseUrl : kDefaultBase;
    return LoadPage(hwnd, html, size, base);
  });
}

// Asks the host for the page itself, then lets LoadPage parse it and ask for the sub-resources.
// When the host has no data, an empty page still replaces the former one, but the result is FALSE.
BOOL WINAPI LoadFile(HWND hwnd, LPCWSTR url) {
  return Guarded("SciterLoadFile", FALSE, [&]() -> BOOL {
    if (!hwnd || !url || !*url) return FALSE;
    WindowStateFor(hwnd);
    // A copy, because host callbacks run before the URL is last used as the page's base.
    std::wstring u = url;
    HostLoader loader(hwnd);
    auto bytes = loader.Load(u, RT_DATA_HTML);
    // The callback may have closed the window. Going on would build a page for a window that no
    // longer has a state.
    if (loader.Stopped() || !FindWindowState(hwnd)) return FALSE;
    // Nothing is fetched from the network: without the host's data the page is empty.
    BOOL loaded = LoadPage(hwnd, bytes ? bytes->data() : nullptr, bytes ? static_cast<UINT>(bytes->size()) : 0, u);
    return loaded && bytes && !bytes->empty();
  });
}

// Has two uses. During a load callback the data answers the pending request; at other times it is
// added as a resource to the current page, which must exist.
BOOL WINAPI DataReady(HWND hwnd, LPCWSTR uri, LPCBYTE data, UINT size) {
  return Guarded("SciterDataReady", FALSE, [&]() -> BOOL {
    WindowState* ws = FindWindowState(hwnd);
    if (!ws) return FALSE;
    // The first non-empty answer wins. If the host sends 0 bytes, then 10, then 20, the request
    // keeps the 10, and all three calls return TRUE.
    if (PendingLoad* p = ws->pendingLoad) {
      // Answers the request in progress, whatever name the host gives it.
      if (!p->delivered || p->bytes.empty()) {
        // Null data or a zero size turns both ends of the range into null, which makes an empty
        // vector without reading the pointer.
        p->bytes.assign(data && size ? data : nullptr, data && size ? data + size : nullptr);
        p->delivered = true;
      }
      return TRUE;
    }
    // The name matters only from here on; a pending request is answered even with a null uri.
    if (!ws->document || !uri) return FALSE;
    // Unasked data: kept for the URL it names.
    std::wstring url = ResolveUrl(ws->document->baseUrl(), uri);
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data && size ? data : nullptr,
                                                                   data && size ? data + size : nullptr);
    // The caller does not say what kind of data this is, so it is filed as raw.
    ws->document->AddResource(Resource{url, RT_DATA_RAW, bytes});
    return TRUE;
  });
}

// ---- elements

SCDOM_RESULT WINAPI UseElement(HELEMENT he) {
  Element* e = Element::FromHandle(he);
  if (!e) return SCDOM_INVALID_HANDLE;
  // Each successful call adds one host reference, to be given back through UnuseElement.
  e->AddHostRef();
  return SCDOM_OK;
}

SCDOM_RESULT WINAPI UnuseElement(HELEMENT he) {
  Element* e = Element::FromHandle(he);
  if (!e) return SCDOM_INVALID_HANDLE;
  return e->ReleaseHostRef() ? SCDOM_OK : SCDOM_OPERATION_FAILED;
}

SCDOM_RESULT WINAPI GetRootElement(HWND hwnd, HELEMENT* phe) {
  if (!phe) return SCDOM_INVALID_PARAMETER;
  *phe = nullptr;
  // An unknown window and a known window without a page get different codes, so the host can tell
  // that it has yet to load one.
  WindowState* ws = FindWindowState(hwnd);
  if (!ws) return SCDOM_INVALID_HWND;
  if (!ws->document) return SCDOM_OPERATION_FAILED;
  *phe = ws->document->root().handle();
  return SCDOM_OK;
}

// Reports the matching descendants of he in document order; he itself is not tested. A non-zero
// return from the callback ends the report, and the call still returns SCDOM_OK, as it does when
// nothing matches.
SCDOM_RESULT WINAPI SelectElements(HELEMENT he, LPCSTR selectors, SciterElementCallback callback, LPVOID param) {
  return Guarded("SciterSelectElements", SCDOM_OPERATION_FAILED, [&]() -> SCDOM_RESULT {
    Element* root = Element::FromHandle(he);
    if (!root) return SCDOM_INVALID_HANDLE;
    if (!selectors || !callback) return SCDOM_INVALID_PARAMETER;
    std::optional<css::SelectorList> list = css::ParseSelectorList(selectors);
    if (!list) return SCDOM_INVALID_PARAMETER;
    // Matches first, held, then reported: the callback may change the tree.
    std::vector<RefPtr<Element>> found;
    // An explicit stack keeps deep trees off the call stack. Children are pushed last to first so
    // that the first is popped first: with children A (holding A1) and B, the pushes are B, A, and
    // the visits run A, A1, B.
    std::vector<Element*> stack;
    const auto& kids = root->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      if (Element* c = (*it)->AsElement()) stack.push_back(c);
    while (!stack.empty()) {
      Element* e = stack.back();
      stack.pop_back();
      if (css::Matches(*e, *list)) found.emplace_back(e);
      const auto& ch = e->children();
      for (auto it = ch.rbegin(); it != ch.rend(); ++it)
        if (Element* c = (*it)->AsElement()) stack.push_back(c);
    }
    for (auto& e : found)
      if (callback(e->handle(), param)) break;
    return SCDOM_OK;
  });
}

SCDOM_RESULT WINAPI SelectParent(HELEMENT he, LPCSTR selector, UINT depth, HELEMENT* heFound) {
  return Guarded("SciterSelectParent", SCDOM_OPERATION_FAILED, [&]() -> SCDOM_RESULT {
    // Cleared before the other checks, so that each failure after this leaves the caller with null
    // and not an old handle.
    if (heFound) *heFound = nullptr;
    Element* e = Element::FromHandle(he);
    if (!e) return SCDOM_INVALID_HANDLE;
    if (!selector || !heFound) return SCDOM_INVALID_PARAMETER;
    std::optional<css::SelectorList> list = css::ParseSelectorList(selector);
    if (!list) return SCDOM_INVALID_PARAMETER;
    // depth 1: the element itself; 0: up to the root.
    UINT n = 0;
    // With depth 2 the element and its parent are tested. Running out of ancestors, or reaching
    // depth, is no error: the result is SCDOM_OK with a null handle.
    for (Element* p = e; p && (depth == 0 || n < depth); p = p->parent(), ++n) {
      if (css::Matches(*p, *list)) {
        *heFound = p->handle();
        return SCDOM_OK;
      }
    }
    return SCDOM_OK;
  });
}

SCDOM_RESULT WINAPI GetElementTextCB(HELEMENT he, LPCWSTR_RECEIVER rcv, LPVOID param) {
  return Guarded("SciterGetElementTextCB", SCDOM_OPERATION_FAILED, [&]() -> SCDOM_RESULT {
    Element* e = Element::FromHandle(he);
    if (!e) return SCDOM_INVALID_HANDLE;
    if (!rcv) return SCDOM_INVALID_PARAMETER;
    // Holds the element for the rest of the call, including the time spent in the host's receiver,
    // which may change the tree.
    RefPtr<Element> hold(e);
    // Brings styles up to date first, since the visible text is read right after.
    if (Document* d = e->document()) d->Restyle();
    std::wstring text = e->VisibleText();
    // The receiver gets a pointer into a local string, valid only until it returns. The size
    // leaves out the terminating null.
    rcv(text.c_str(), static_cast<UINT>(text.size()), param);
    return SCDOM_OK;
  });
}

SCDOM_RESULT WINAPI SetElementText(HELEMENT he, LPCWSTR utf16, UINT length) {
  return Guarded("SciterSetElementText", SCDOM_OPERATION_FAILED, [&]() -> SCDOM_RESULT {
    Element* e = Element::FromHandle(he);
    if (!e) return SCDOM_INVALID_HANDLE;
    // Null or zero-length text empties the element. Otherwise length counts UTF-16 units, and the
    // text needs no terminating null.
    if (!utf16 || length == 0)
      e->RemoveAllChildren();
    else
      e->SetText(std::wstring_view(utf16, length));
    Touch(*e);
    return SCDOM_OK;
  });
}

SCDOM_RESULT WINAPI SetElementHtml(HELEMENT he, const BYTE* html, UINT length, UINT where) {
  return Guarded("SciterSetElementHtml", SCDOM_OPERATION_FAILED, [&]() -> SCDOM_RESULT {
    Element* e = Element::FromHandle(he);
    if (!e) return SCDOM_INVALID_HANDLE;
    // Checked before the tree is touched, so an unsupported position changes nothing.
    if (where != SIH_REPLACE_CONTENT && where != SIH_INSERT_AT_START && where != SIH_APPEND_AFTER_LAST)
      return SCDOM_INVALID_PARAMETER;
    bool parsed = true;
    // Empty markup clears the element when replacing; inserting or appending it changes nothing
    // and succeeds.
    if (!html || length == 0) {
      if (where == SIH_REPLACE_CONTENT) e->RemoveAllChildren();
    } else {
      parsed = e->SetHtml(std::string_view(reinterpret_cast<const char*>(html), length), where);
    }
    Touch(*e);
    return parsed ? SCDOM_OK : SCDOM_OPERATION_FAILED;
  });
}

SCDOM_RESULT WINAPI SetElementState(HELEMENT he, UINT set, UINT clear, BOOL update) {
  return Guarded("SciterSetElementState", SCDOM_OPERATION_FAILED, [&]() -> SCDOM_RESULT {
    Element* e = Element::FromHandle(he);
    if (!e) return SCDOM_INVALID_HANDLE;
    // Both masks go to the element in one call. Without update the styles are not recomputed here;
    // only a repaint is requested.
    e->SetState(set, clear);
    if (update)
      if (Document* d = e->document()) d->Restyle();
    Touch(*e);
    return SCDOM_OK;
  });
}

SCDOM_RESULT WINAPI GetElementState(HELEMENT he, UINT* bits) {
  Element* e = Element::FromHandle(he);
  if (!e) return SCDOM_INVALID_HANDLE;
  if (!bits) return SCDOM_INVALID_PARAMETER;
  *bits = e->state();
  return SCDOM_OK;
}

// ---- values of elements

// The option a select shows: the checked one, else the first marked selected, else the first.
Element* ChosenOption(Element& select) {
  Element* first = nullptr;
  Element* marked = nullptr;
  // Walks in document order at any depth, so options inside groups are found too. With options a,
  // b marked selected and c checked, the walk ends at c; with none checked it gives b, and with no
  // marks a. A select without options gives null.
  std::vector<Element*> stack{&select};
  std::vector<Element*> order;
  while (!stack.empty()) {
    Element* e = stack.back();
    stack.pop_back();
    if (e != &select && e->tag() == "option") {
      if (e->state() & STATE_CHECKED) return e;
      if (!first) first = e;
      // Keeps the first marked option, yet the walk goes on, because a checked one further down
      // still takes precedence.
      if (!marked && e->HasAttribute("selected")) marked = e;
    }
    const auto& ch = e->children();
    for (auto it = ch.rbegin(); it != ch.rend(); ++it)
      if (Element* c = (*it)->AsElement()) stack.push_back(c);
  }
  return marked ? marked : first;
}

// Collects every option below the select in document order, including those nested in other
// elements.
std::vector<Element*> Options(Element& select) {
  std::vector<Element*> out;
  std::vector<Element*> stack{&select};
  while (!stack.empty()) {
    Element* e = stack.back();
    stack.pop_back();
    if (e != &select && e->tag() == "option") out.push_back(e);
    const auto& ch = e->children();
    for (auto it = ch.rbegin(); it != ch.rend(); ++it)
      if (Element* c = (*it)->AsElement()) stack.push_back(c);
  }
  return out;
}

// The value attribute decides; the text stands in only when the attribute is absent.
std::wstring OptionValue(const Element& option) {
  if (const std::string* v = option.GetAttribute("value")) return Utf8ToUtf16(*v);
  return option.VisibleText();
}

// A whole decimal integer that fits in 32 bits.
bool AsInteger(const std::wstring& s, int& out) {
  // Eleven characters hold a sign and ten digits, enough for -2147483648. The limit also keeps v
  // far below the range of long long, so the sum cannot overflow before the range check.
  if (s.empty() || s.size() > 11) return false;
  std::size_t i = (s[0] == L'-' || s[0] == L'+') ? 1 : 0;
  // A sign with no digits after it is not a number.
  if (i == s.size()) return false;
  long long v = 0;
  for (std::size_t k = i; k < s.size(); ++k) {
    if (s[k] < L'0' || s[k] > L'9') return false;
    v = v * 10 + (s[k] - L'0');
  }
  // The sign is applied before the range check because the range is not symmetric: -2147483648
  // passes while 2147483648 is refused.
  if (s[0] == L'-') v = -v;
  if (v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

// Gives the host an integer where the text is one: "42" becomes the integer 42, while "4.5" and ""
// stay strings.
void SetValueText(VALUE* v, const std::wstring& s) {
  int i;
  if (AsInteger(s, i))
    value::SetInt(v, i);
  else
    value::SetString(v, s);
}

SCDOM_RESULT WINAPI GetValue(HELEMENT he, VALUE* pval) {
  return Guarded("SciterGetValue", SCDOM_OPERATION_FAILED, [&]() -> SCDOM_RESULT {
    Element* e = Element::FromHandle(he);
    if (!e) return SCDOM_INVALID_HANDLE;
    if (!pval) return SCDOM_INVALID_PARAMETER;
    // Cleared before the tag is looked at, so a select without options returns SCDOM_OK with the
    // value left cleared.
    value::Clear(pval);
    const std::string& tag = e->tag();
    if (tag == "select") {
      if (Element* o = ChosenOption(*e)) SetValueText(pval, OptionValue(*o));
    } else if (tag == "option") {
      SetValueText(pval, OptionValue(*e));
    } else if (tag == "input" || tag == "button") {
      const std::string* v = e->GetAttribute("value");
      // Stays a string even when it is all digits, unlike an option's value. A missing attribute
      // reads as an empty string.
      value::SetString(pval, v ? Utf8ToUtf16(*v) : std::wstring());
    } else {
      if (Document* d = e->document()) d->Restyle();
      value::SetString(pval, e->VisibleText());
    }
    return SCDOM_OK;
  });
}

// Turns the value into text first, then applies it by tag: a select checks options, an input
// stores its value attribute, and other elements have their text replaced. Undefined and null
// count as empty text; other types are refused before the element changes.
SCDOM_RESULT WINAPI SetValue(HELEMENT he, const VALUE* pval) {
  return Guarded("SciterSetValue", SCDOM_OPERATION_FAILED, [&]() -> SCDOM_RESULT {
    Element* e = Element::FromHandle(he);
    if (!e) return SCDOM_INVALID_HANDLE;
    if (!pval) return SCDOM_INVALID_PARAMETER;
    std::wstring text;
    if (pval->t == T_STRING) {
      if (!value::GetString(pval, text)) return SCDOM_INVALID_PARAMETER;
    } else if (pval->t == T_INT || pval->t == T_BOOL) {
      // Takes the low 32 bits as a signed number, so 0xFFFFFFFF becomes "-1".
      text = std::to_wstring(static_cast<int>(static_cast<std::uint32_t>(pval->d)));
    } else if (pval->t != T_UNDEFINED && pval->t != T_NULL) {
      return SCDOM_INVALID_PARAMETER;
    }
    const std::string& tag = e->tag();
    if (tag == "select") {
      // Every option is set or cleared, so an earlier choice does not linger. If several share the
      // value, all are checked and ChosenOption returns the first; if none matches, it falls back
      // to the marked or first option.
      for (Element* o : Options(*e)) {
        bool chosen = OptionValue(*o) == text;
        o->SetState(chosen ? STATE_CHECKED : 0, chosen ? 0 : STATE_CHECKED);
      }
    } else if (tag == "input") {
      e->SetAttribute("value", Utf16ToUtf8(text));
    } else {
      e->SetText(text);
    }
    Touch(*e);
    return SCDOM_OK;
  });
}

// ---- values

UINT WINAPI ValueInitCall(VALUE* v) { return value::Init(v); }
UINT WINAPI ValueClearCall(VALUE* v) { return value::Clear(v); }
// Those that make strings, arrays or maps may find no memory.
UINT WINAPI ValueCopyCall(VALUE* d, const VALUE* s) {
  // An allocation failure comes back as HV_BAD_PARAMETER, so no exception crosses into the host.
  return Guarded("ValueCopy", UINT{HV_BAD_PARAMETER}, [&] { return value::Copy(d, s); });
}
UINT WINAPI ValueStringDataSetCall(VALUE* v, LPCWSTR c, UINT n, UINT u) {
  return Guarded("ValueStringDataSet", UINT{HV_BAD_PARAMETER}, [&] { return value::StringDataSet(v, c, n, u); });
}
UINT WINAPI ValueStringDataCall(const VALUE* v, LPCWSTR* c, UINT* n) { return value::StringData(v, c, n); }
UINT WINAPI ValueIntDataCall(const VALUE* v, INT* d) { return value::IntData(v, d); }
UINT WINAPI ValueIntDataSetCall(VALUE* v, INT d, UINT t, UINT u) { return value::IntDataSet(v, d, t, u); }
UINT WINAPI ValueSetValueToKeyCall(VALUE* v, const VALUE* k, const VALUE* x) {
  return Guarded("ValueSetValueToKey", UINT{HV_BAD_PARAMETER}, [&] { return value::SetValueToKey(v, k, x); });
}

}  // namespace

// EngineTable starts from a value-initialised table, so an entry set neither here nor in
// FillWindowCalls stays null. A new call needs its line here to be reachable.
void FillDocumentCalls(SciterAPI& api) {
  api.SciterStartStop = StartStop;
  api.SciterSetOption = SetOption;
  api.SciterGraphicsCaps = GraphicsCaps;
  api.SciterSetCallback = SetCallback;
  api.SciterWindowAttachEventHandler = AttachEventHandler;
  api.SciterLoadHtml = LoadHtml;
  api.SciterLoadFile = LoadFile;
  api.SciterDataReady = DataReady;
  api.Sciter_UseElement = UseElement;
  api.Sciter_UnuseElement = UnuseElement;
  api.SciterGetRootElement = GetRootElement;
  api.SciterSelectElements = SelectElements;
  api.SciterSelectParent = SelectParent;
  api.SciterGetElementTextCB = GetElementTextCB;
  api.SciterSetElementText = SetElementText;
  api.SciterSetElementHtml = SetElementHtml;
  api.SciterSetElementState = SetElementState;
  api.SciterGetElementState = GetElementState;
  api.SciterGetValue = GetValue;
  api.SciterSetValue = SetValue;
  api.ValueInit = ValueInitCall;
  api.ValueClear = ValueClearCall;
  api.ValueCopy = ValueCopyCall;
  api.ValueStringDataSet = ValueStringDataSetCall;
  api.ValueStringData = ValueStringDataCall;
  api.ValueIntData = ValueIntDataCall;
  api.ValueIntDataSet = ValueIntDataSetCall;
  api.ValueSetValueToKey = ValueSetValueToKeyCall;
}

}  // namespace UiEngine
