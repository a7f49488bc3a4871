#pragma once
// Page changes by CSS selector: select the elements of a view's page, then apply one
// operation to each of them.
#include <UiEngine/Api.h>

#include <string>
#include <vector>

namespace cppQuery {

// One engine reference on an element; a refused reference holds a null handle.
class element_ref {
public:
  element_ref() = default;
  explicit element_ref(HELEMENT he);
  element_ref(const element_ref& other);
  element_ref& operator=(const element_ref& other);
  // Moving hands the reference over without asking the engine.
  element_ref(element_ref&& other) noexcept : he(other.he) { other.he = nullptr; }
  element_ref& operator=(element_ref&& other) noexcept;
  ~element_ref();

  HELEMENT get() const { return he; }

private:
  HELEMENT he = nullptr;
};

class selection {
public:
  // After the element's last child, to every element.
  selection& append(const std::wstring& html);
  // Instead of every element's content.
  selection& html(const std::wstring& html);
  // Empties every element.
  selection& clear();
  selection& set_state(UINT bitsToSet, UINT bitsToClear, bool update);
  // The text of the first element; throws std::out_of_range when the selection is empty.
  std::wstring text();

  std::size_t size() const { return elements.size(); }
  bool empty() const { return elements.empty(); }
  HELEMENT operator[](std::size_t i) const { return elements[i].get(); }

  void add(HELEMENT he) { elements.emplace_back(he); }

private:
  selection& set_html(const std::wstring& html, UINT where);

  std::vector<element_ref> elements;
};

class host {
public:
  host() = default;
  explicit host(HWND hwnd) : hwnd(hwnd) {}

  // The matching elements of the window's page, in the engine's order; none for an empty selector.
  selection select(const std::string& selector);

protected:
  void set_hwnd(HWND window) { hwnd = window; }

private:
  HWND hwnd = nullptr;
};

} // namespace cppQuery
