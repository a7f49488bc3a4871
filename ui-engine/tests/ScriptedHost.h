// A host for the engine's tests: serves resources from a map the way the framework's
// views do (every "app://base/." then every "app://base/" removed from the URI, the data
// handed over with SciterDataReady inside the callback), and records every request.
#pragma once

#include <UiEngine/Api.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "window/WindowState.h"

namespace UiEngineTest {

inline std::wstring RemoveAll(std::wstring s, const std::wstring& what) {
  for (std::size_t at; (at = s.find(what)) != std::wstring::npos;) s.erase(at, what.size());
  return s;
}

struct ScriptedHost {
  explicit ScriptedHost(HWND h) : hwnd(h) {}
  ~ScriptedHost() { UiEngine::DropWindowState(hwnd); }

  HWND hwnd;
  std::map<std::wstring, std::string> files;  // by the name the host looks up
  std::vector<std::wstring> requested;        // URIs in request order
  std::vector<UINT> types;
  std::function<void(const std::wstring& uri)> during;  // runs inside each request

  void Attach() { UiEngine::Api()->SciterSetCallback(hwnd, &ScriptedHost::Callback, this); }

  BOOL Load(const std::string& html, const std::wstring& page = L"page.htm") {
    return UiEngine::Api()->SciterLoadHtml(hwnd, reinterpret_cast<LPCBYTE>(html.data()),
                                           static_cast<UINT>(html.size()), (L"app://base/" + page).c_str());
  }

  HELEMENT Root() const {
    HELEMENT he = nullptr;
    UiEngine::Api()->SciterGetRootElement(hwnd, &he);
    return he;
  }

  static UINT CALLBACK Callback(SCITER_CALLBACK_NOTIFICATION* n, LPVOID param) {
    auto* self = static_cast<ScriptedHost*>(param);
    if (n->code != SC_LOAD_DATA) return 0;
    auto* ld = reinterpret_cast<SCN_LOAD_DATA*>(n);
    std::wstring uri = ld->uri ? ld->uri : L"";
    self->requested.push_back(uri);
    self->types.push_back(ld->dataType);
    if (self->during) self->during(uri);
    if (uri.empty()) return LOAD_DISCARD;
    std::wstring name = RemoveAll(RemoveAll(uri, L"app://base/."), L"app://base/");
    while (!name.empty() && name[0] == L'/') name.erase(0, 1);
    auto it = self->files.find(name);
    const std::string* data = it == self->files.end() ? nullptr : &it->second;
    UiEngine::Api()->SciterDataReady(self->hwnd, name.c_str(),
                                     data ? reinterpret_cast<LPCBYTE>(data->data()) : nullptr,
                                     data ? static_cast<UINT>(data->size()) : 0);
    return data && !data->empty() ? LOAD_DISCARD : LOAD_OK;
  }
};

}  // namespace UiEngineTest
