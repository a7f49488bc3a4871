/*
 * Hosts one Sciter page in a native window. Construction subscribes to the localizer, registers
 * the window class if needed, creates the window, loads the page from the web or from storage,
 * then sizes, titles and translates it. Each later message goes from the static procedure to the
 * object, where cross-thread calls are served first, then the engine, the strategies by descending
 * priority, and finally the view's own handling. The hwnd member is the state they share: it is
 * set on WM_CREATE and null again from WM_DESTROY on. Resources the page asks for come back
 * through OnLoadData to the same storage.
 */
#include "GuiFramework/HtmlView.h"

#include "CaughtException.h"
#include "GuiFramework/IGuiLoop.h"
#include "GuiFramework/IHtmlViewStrategy.h"
#include "GuiFramework/IStorage.h"
#include "GuiFramework/Localizer.h"
#include "GuiFramework/SciterApi.h"

#include <Log/Statement.h>

#include <boost/algorithm/string/erase.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/bind/bind.hpp>
#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <stdexcept>

namespace GuiFramework {

namespace {

const wchar_t kClassName[] = L"GuiFramework::HtmlView";
const wchar_t kInitialTitle[] = L"SciterViewTitle";
const wchar_t kBaseUrl[] = L"app://base/";
// These are the styles of a sizable window, but WndProc answers WM_NCCALCSIZE and WM_NCPAINT
// itself, so no standard frame appears.
const DWORD kViewStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_THICKFRAME |
                         WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

bool IsWebAddress(const std::wstring& text) {
  return boost::algorithm::istarts_with(text, L"http://") || boost::algorithm::istarts_with(text, L"https://");
}

// The strategies as they are when a walk starts: one may add strategies or end the window
// while it answers. Held on the stack up to this many, so a message costs no heap block.
typedef boost::container::small_vector<boost::shared_ptr<IHtmlViewStrategy>, 4> StrategyWalk;

// The copied shared pointers also keep every strategy alive until the walk ends.
StrategyWalk WalkOf(const std::vector<boost::shared_ptr<IHtmlViewStrategy>>& strategies) {
  return StrategyWalk(strategies.begin(), strategies.end());
}

} // namespace

HtmlView::HtmlView(const std::wstring& page, const ViewContext& context) : context(context), page(page) {
  // No destructor runs for an object whose constructor throws, so the subscription and the window
  // have to be undone here.
  try {
    __construct();
  } catch (...) {
    // The localizer must never call a half-built view, nor its window point at one.
    if (localizeConnection)
      localizeConnection->disconnect();
    if (hwnd)
      DestroyWindow(hwnd);
    throw;
  }
}

void HtmlView::__construct() {
  LOG_TRACE(L"GuiFramework", L"constructor HtmlView");
  if (context.localizer) {
    // The slot is bound to a raw this, so the connection must be cut before the view goes away.
    localizeConnection.reset(new boost::signals2::connection(context.localizer->Connect(
        ILocalizer::LocaleSlot(boost::bind(&HtmlView::OnLocalize, this, boost::placeholders::_1)))));
    if (!context.localizer->IsInitialized()) {
      LOG_TRACE(L"GuiFramework", L"localizer init by default view storage");
      context.localizer->Init(context.storage);
    }
  }

  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof existing;
  // The class is shared by all views of an instance: the icons and cursor of the view that
  // registers it apply to the later ones too.
  if (!GetClassInfoExW(context.instance, kClassName, &existing)) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &HtmlView::StaticWndProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = context.instance;
    windowClass.hIcon = context.icon;
    windowClass.hCursor = context.cursor;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kClassName;
    windowClass.hIconSm = context.smallIcon;
    RegisterClassExW(&windowClass);
  }

  CreateHtmlWindow();
}

void HtmlView::CreateHtmlWindow() {
  // The view travels as the creation parameter, and WM_CREATE stores it before this call returns.
  // The window starts with no size; SetDefaultPosition gives it one after the page is loaded.
  const HWND window = CreateWindowExW(0, kClassName, kInitialTitle, kViewStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                                      nullptr, nullptr, context.instance, this);
  LOG_TRACE(L"GuiFramework", L"Window with path " << page << L" handle = " << static_cast<const void*>(window));
  if (!window) {
    LOG_ERROR(L"GuiFramework", L"create window fail");
    throw std::runtime_error("CreateWindow fail");
  }

  // Both handlers are attached before loading, so that requests and events raised by the load
  // already reach this view.
  SciterSetCallback(window, &HtmlNotificationHandler<HtmlView>::HostCallback, this);
  SciterWindowAttachEventHandler(window, &HtmlEventHandler<HtmlView>::ElementProc, this, HANDLE_ALL);
  set_hwnd(window);

  if (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED)
    SciterSetOption(window, SCITER_ALPHA_WINDOW, 1);
  SciterSetOption(window, SCITER_SET_DEBUG_MODE, 1);

  // Declared outside the branch so that the bytes handed to the engine stay alive until the
  // function ends, past the first layout and the title lookup.
  std::shared_ptr<IStorageItem> item;
  if (IsWebAddress(page)) {
    SciterLoadFile(window, page.c_str());
  } else {
    if (context.storage)
      item = context.storage->Load(page);
    const std::wstring baseUrl = kBaseUrl + page;
    const LPCBYTE data = item ? item->Data() : nullptr;
    const UINT size = item ? item->Size() : 0;
    SciterLoadHtml(window, data, size, baseUrl.c_str());
  }

  // Both steps read the loaded document: its minimum size and its title element.
  SetDefaultPosition();
  SetTitleFromPage();

  if (context.localizer)
    OnLocalize(context.localizer->CurrentLocale());
}

// Only posts the request, so the window still exists on return, and a strategy such as
// SendExitStrategy can swallow it. Destroy is the direct way.
void HtmlView::Close() {
  LOG_TRACE(L"GuiFramework", L"HtmlView Close");
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

// Can be called repeatedly: WM_DESTROY clears hwnd, so the destructor's call does nothing after a
// normal close.
void HtmlView::Destroy() {
  LOG_TRACE(L"GuiFramework", L"HtmlView Destroy");
  if (!hwnd)
    return;
  // A layered view stays outside its dialog; move it in so that the dialog ends with it.
  if (dialogHwnd && IsWindow(dialogHwnd) && GetParent(hwnd) != dialogHwnd &&
      (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED))
    SetParent(hwnd, dialogHwnd);
  // Must run on the thread that created the window. WM_DESTROY is handled inside this call.
  DestroyWindow(hwnd);
}

HtmlView::~HtmlView() {
  LOG_TRACE(L"GuiFramework", L"destructor HtmlView");
  // Disconnected first, so that no locale change reaches a view whose window is being destroyed.
  if (localizeConnection)
    localizeConnection->disconnect();
  Destroy();
}

HWND HtmlView::GetParentWindow() { return GetDesktopWindow(); }

DWORD HtmlView::GetExStyle() { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)); }

// Higher priority sorts first. The sort is not stable, so strategies of equal priority have no
// guaranteed order.
bool HtmlView::CompareStrategies(boost::shared_ptr<IHtmlViewStrategy> a, boost::shared_ptr<IHtmlViewStrategy> b) {
  return a->Priority() > b->Priority();
}

// Attach runs here at once and again from InitializeComplete, so a strategy has to accept being
// attached more than once.
void HtmlView::AddStrategy(boost::shared_ptr<IHtmlViewStrategy> strategy) {
  strategies.push_back(strategy);
  std::sort(strategies.begin(), strategies.end(), &HtmlView::CompareStrategies);
  strategy->Attach(hwnd);
}

// The first strategy that takes the event ends the walk, and the 1 tells the engine it was
// handled.
int HtmlView::OnMouse(HELEMENT he, MOUSE_PARAMS* params) {
  for (const boost::shared_ptr<IHtmlViewStrategy>& strategy : WalkOf(strategies)) {
    if (strategy->OnMouse(hwnd, he, params))
      return 1;
  }
  return 0;
}

int HtmlView::OnMethodCall(HELEMENT he, METHOD_PARAMS* params) {
  if (context.translator && context.localizer)
    return context.translator->OnScriptCall(context.localizer, he, params);
  return 0;
}

// Window procedure -------------------------------------------------------------------------

LRESULT HtmlView::DispatchToView(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that precede WM_CREATE, such as WM_NCCREATE, find no stored view and get the system's
  // default processing.
  if (message == WM_CREATE) {
    HtmlView* view = static_cast<HtmlView*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    // Set before the call below, because WndProc drops every message while hwnd is null.
    view->hwnd = window;
    return view->WndProc(message, wParam, lParam);
  }
  HtmlView* view = reinterpret_cast<HtmlView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!view)
    return DefWindowProcW(window, message, wParam, lParam);
  return view->WndProc(message, wParam, lParam);
}

LRESULT CALLBACK HtmlView::StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Nothing may unwind through DispatchMessageW and the system's frames.
  try {
    return DispatchToView(window, message, wParam, lParam);
  } catch (...) {
    LOG_ERROR(L"GuiFramework", L"a window handler threw on message " << message
                                                                      << L", the window goes on: " << DescribeCaughtException());
    return 0;
  }
}

LRESULT HtmlView::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCDESTROY still arrives after WM_DESTROY has cleared hwnd, and ends here.
  if (!hwnd) {
    LOG_WARNING(L"GuiFramework", L"wnd proc call for destroyed window");
    return 0;
  }
  // These ids are registered at run time, so they cannot be case labels. Neither the engine nor
  // the strategies see these messages.
  if (message == SyncMessageId()) {
    RunSyncCall();
    return 0;
  }
  if (message == AsyncMessageId())
    return OnAsyncMessage(message, wParam, lParam);

  BOOL engineHandled = FALSE;
  // The engine sees the message even if a strategy claims it afterwards; its result is kept until
  // the strategies have had their turn.
  const LRESULT engineResult = SciterProcND(hwnd, message, wParam, lParam, &engineHandled);

  BOOL strategyHandled = FALSE;
  for (const boost::shared_ptr<IHtmlViewStrategy>& strategy : WalkOf(strategies)) {
    const LRESULT result = strategy->OnMessage(hwnd, message, wParam, lParam, &strategyHandled);
    // A strategy's answer wins over the engine's. One that claims WM_DESTROY would keep the switch
    // below from unlocking the loop and clearing hwnd.
    if (strategyHandled)
      return result;
  }
  if (engineHandled)
    return engineResult;

  switch (message) {
  case WM_CREATE:
    LOG_TRACE(L"GuiFramework", L"window handle " << static_cast<const void*>(hwnd) << L" recive WM_CREATE lock gui loop");
    if (context.loop)
      context.loop->Lock();
    return 0;
  case WM_DESTROY:
    LOG_TRACE(L"GuiFramework",
              L"window handle " << static_cast<const void*>(hwnd) << L" recive WM_DESTROY unlock gui loop");
    if (context.loop)
      context.loop->UnLock();
    hwnd = nullptr;
    return 0;
  case WM_SIZE:
    OnSize(wParam);
    return 0;
  case WM_CLOSE:
    Destroy();
    return 0;
  case WM_ERASEBKGND:
    return 1;
  // Returning 0 leaves the proposed rectangle unchanged, so the client area fills the whole
  // window.
  case WM_NCCALCSIZE:
    return 0;
  case WM_NCPAINT:
    return 0;
  case WM_NCACTIVATE:
    // On deactivation (wParam 0) a non-zero answer lets the change proceed; on activation the
    // result is ignored. Skipping the default processing keeps the system from drawing its title
    // bar.
    return wParam == 0 ? 1 : 0;
  default:
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// Window operations ------------------------------------------------------------------------

void HtmlView::InitializeComplete() {
  LOG_TRACE(L"GuiFramework", L"HtmlView InitializeComplete");
  SciterUpdateWindow(hwnd);
  for (const boost::shared_ptr<IHtmlViewStrategy>& strategy : WalkOf(strategies))
    strategy->Attach(hwnd);
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
}

void HtmlView::Show() {
  LOG_TRACE(L"GuiFramework", L"HtmlView Show");
  SciterUpdateWindow(hwnd);
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  // Comes last, when UpdateWindow has already had any pending paint carried out.
  OnShown();
}

void HtmlView::Minimize() {
  LOG_TRACE(L"GuiFramework", L"HtmlView Minimize");
  ShowWindow(hwnd, SW_MINIMIZE);
}

void HtmlView::OnSize(WPARAM sizeType) { LOG_TRACE(L"GuiFramework", L"type:" << static_cast<unsigned>(sizeType)); }

// Centres the window at its minimum size within the work area. With a work area of 60..1920 and w
// 800, x is 60 + (1860 - 800) / 2 = 590; adding area.left keeps a taskbar on the left out of the
// sum.
void HtmlView::SetDefaultPosition() {
  const INT32 w = static_cast<INT32>(SciterGetMinWidth(hwnd));
  const INT32 h = static_cast<INT32>(SciterGetMinHeight(hwnd, static_cast<UINT>(w)));
  RECT area = {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const INT32 x = area.left + (area.right - area.left - w) / 2;
  const INT32 y = area.top + (area.bottom - area.top - h) / 2;
  LOG_TRACE(L"GuiFramework", L"SetWindowPos(" << static_cast<const void*>(hwnd) << L", " << 0 << L", " << x << L", "
                                              << y << L", " << w << L", " << h << L");");
  SetWindowPos(hwnd, nullptr, x, y, w, h, SWP_NOZORDER);
}

void HtmlView::SetTitleFromPage() {
  cppQuery::selection titles = select("title");
  // text() throws on an empty selection, so this test must come first. A page without a title
  // keeps the initial one.
  if (titles.empty())
    return;
  const std::wstring title = titles.text();
  if (!title.empty())
    SetWindowTextW(hwnd, title.c_str());
}

void HtmlView::ModifyStyle(bool add, DWORD bits) {
  const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  const DWORD changed = add ? (style | bits) : (style & ~bits);
  SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(changed));
}

// Passes the engine a map with a single entry. Each VALUE is initialized before use and cleared
// afterwards to release what it holds; the map is cleared only after the engine has been given it.
void HtmlView::SetMediaVars(const std::wstring& key, const std::wstring& value) {
  LOG_TRACE(L"GuiFramework", L"key : " << key << L", value " << value);
  VALUE map;
  ValueInit(&map);
  VALUE engineValue;
  ValueInit(&engineValue);
  ValueStringDataSet(&engineValue, value.c_str(), static_cast<UINT>(value.size()), 0);
  VALUE engineKey;
  ValueInit(&engineKey);
  ValueStringDataSet(&engineKey, key.c_str(), static_cast<UINT>(key.size()), 0);
  VALUE keyCopy;
  ValueInit(&keyCopy);
  ValueCopy(&keyCopy, &engineKey);
  ValueSetValueToKey(&map, &keyCopy, &engineValue);
  ValueClear(&keyCopy);
  ValueClear(&engineKey);
  ValueClear(&engineValue);
  SciterSetMediaVars(hwnd, &map);
  ValueClear(&map);
}

// Reached from the localizer's signal, at the end of construction and from Relocalize. OnLocalized
// is called even when there is no translator.
void HtmlView::OnLocalize(std::shared_ptr<ILocale> locale) {
  LOG_TRACE(L"GuiFramework", L"HtmlView OnLocalize");
  if (context.translator)
    context.translator->Apply(locale, this);
  OnLocalized();
}

void HtmlView::Relocalize() {
  if (context.localizer)
    OnLocalize(context.localizer->CurrentLocale());
}

void HtmlView::Translate(UINT32 a, UINT32 b) {
  if (context.translator && context.localizer)
    context.translator->TranslateItem(context.localizer->CurrentLocale(), this, a, b);
}

// Page data requests -----------------------------------------------------------------------

UINT HtmlView::OnLoadData(SCN_LOAD_DATA* params) {
  if (!params->uri || !*params->uri)
    return LOAD_DISCARD;
  const std::wstring uri = params->uri;
  // Web addresses and the engine's own resources are left to its default loading.
  if (IsWebAddress(uri) || boost::algorithm::istarts_with(uri, L"sciter:"))
    return LOAD_OK;

  std::wstring name = uri;
  boost::algorithm::erase_all(name, L"app://base/.");
  boost::algorithm::erase_all(name, L"app://base/");

  std::shared_ptr<IStorageItem> item;
  if (context.storage)
    item = context.storage->Load(name);
  const LPCBYTE data = item ? item->Data() : nullptr;
  const UINT size = item ? item->Size() : 0;
  SciterDataReady(hwnd, name.c_str(), data, size);
  // The bytes are already delivered, so the request is dropped. A missing or empty item falls
  // through to the engine's default loading.
  if (size != 0)
    return LOAD_DISCARD;
  LOG_WARNING(L"GuiFramework", L"empty file");
  return LOAD_OK;
}

} // namespace GuiFramework
