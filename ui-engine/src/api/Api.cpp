/*
 * Hands out the engine's call table, built once on first use from its document and window halves,
 * unless a test has stored a table of its own.
 */
#include <UiEngine/Api.h>

#include <atomic>

#include "api/Calls.h"

namespace UiEngine {
namespace {
std::atomic<const SciterAPI*> testTable{nullptr};

const SciterAPI& EngineTable() {
  static const SciterAPI table = [] {
    SciterAPI t{};
    t.version = 1;
    FillDocumentCalls(t);
    FillWindowCalls(t);
    return t;
  }();
  return table;
}
}  // namespace

const SciterAPI* Api() {
  if (const SciterAPI* t = testTable.load()) return t;
  return &EngineTable();
}

void SetApiForTesting(const SciterAPI* api) { testTable.store(api); }

}  // namespace UiEngine
