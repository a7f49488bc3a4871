// Files of the drawing tests staged in the prefix (C:\fixtures\ui-engine) and the pages'
// font registered from them.
#pragma once

#include "text/FontRegistry.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace TestData {

inline std::vector<unsigned char> ReadFile(const std::wstring& relative) {
  std::ifstream in((L"C:\\fixtures\\ui-engine\\" + relative).c_str(), std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Roboto as the pages declare it: one family, the faces by weight.
inline std::shared_ptr<UiEngine::FontRegistry> RobotoRegistry() {
  auto registry = std::make_shared<UiEngine::FontRegistry>();
  struct Face {
    const wchar_t* file;
    int weight;
    UiEngine::FontStyle style;
  };
  for (Face f : {Face{L"Roboto-Regular.ttf", 400, UiEngine::FontStyle::Normal},
                 Face{L"Roboto-Light.ttf", 300, UiEngine::FontStyle::Normal},
                 Face{L"Roboto-Medium.ttf", 500, UiEngine::FontStyle::Normal},
                 Face{L"Roboto-Bold.ttf", 700, UiEngine::FontStyle::Normal},
                 Face{L"Roboto-Italic.ttf", 400, UiEngine::FontStyle::Italic}}) {
    std::vector<unsigned char> bytes = ReadFile(std::wstring(L"fonts\\") + f.file);
    registry->AddFontFace(L"Roboto", f.weight, f.style, bytes.data(), bytes.size());
  }
  return registry;
}

}  // namespace TestData
