#pragma once
// A finder for the removal tests that records what it reports through its two callbacks.
#include "RemovalTool/ProductFinder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace RemovalTests {

struct Recorder {
  std::vector<std::wstring> texts;
  std::vector<FailureMap> finished;
  // Called with each progress text after it is recorded: lets a test act at a given point.
  std::function<void(const std::wstring&)> onText;

  std::shared_ptr<RemovalTool::ProductFinder> Make() {
    return std::make_shared<RemovalTool::ProductFinder>(
        nullptr,
        [this](const std::wstring& text) {
          texts.push_back(text);
          if (onText)
            onText(text);
        },
        [this](bool removal, FailureMap& failures) {
          EXPECT_TRUE(removal);
          finished.push_back(failures);
        });
  }
};

struct Found {
  FoundProductList products;
  std::set<std::wstring> paths;
  std::set<std::wstring> keys;
};

inline Found Results(RemovalTool::IProductFinder& finder) {
  Found found;
  finder.GetFoundProducts(found.products);
  finder.GetFoundPaths(found.paths);
  finder.GetFoundRegistryKeys(found.keys);
  return found;
}

inline bool Contains(const std::set<std::wstring>& set, const std::wstring& entry) { return set.count(entry) != 0; }

} // namespace RemovalTests
