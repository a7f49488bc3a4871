// The finder on a machine where the product generation left nothing.
#include "RemovalTool/ProductFinder.h"

#include <gtest/gtest.h>

#include <memory>

using RemovalTool::ProductFinder;

namespace {

// Keeps what a finder reports, in order, so a test can compare the whole sequence of progress
// texts and count the finished calls.
struct Recorder {
  std::vector<std::wstring> texts;
  std::vector<FailureMap> finished;
  // Both callbacks hold this recorder's address, so it must outlive the finder and stay where it
  // is; the tests declare it first for that reason.
  std::shared_ptr<ProductFinder> Make(void* source) {
    return std::make_shared<ProductFinder>(
        source, [this](const std::wstring& text) { texts.push_back(text); },
        [this](bool removal, FailureMap& failures) {
          EXPECT_TRUE(removal);
          finished.push_back(failures);
        });
  }
};

TEST(ProductFinder, SearchOnACleanMachineFindsNothing) {
  Recorder recorder;
  auto finder = recorder.Make(nullptr);
  finder->Search();
  EXPECT_EQ((std::vector<std::wstring>{L"Searching in file system...", L"Searching in registry..."}), recorder.texts);
  // The getters treat their argument differently: a row already in the product list stays, while
  // earlier paths and keys are dropped.
  FoundProductList products{{L"kept", L"row", L"0.0.0.0"}};
  finder->GetFoundProducts(products);
  EXPECT_EQ(1u, products.size()) << "rows are appended, none found";
  std::set<std::wstring> paths{L"replaced"};
  finder->GetFoundPaths(paths);
  EXPECT_TRUE(paths.empty());
  std::set<std::wstring> keys{L"replaced"};
  finder->GetFoundRegistryKeys(keys);
  EXPECT_TRUE(keys.empty());
}

TEST(ProductFinder, RemovalWithoutFoundModulesStillWalksTheGenerationLists) {
  Recorder recorder;
  auto finder = recorder.Make(nullptr);
  finder->Search();
  // Drops the two search texts, so that the comparison sees those of the removal alone.
  recorder.texts.clear();
  finder->Remove();
  EXPECT_EQ((std::vector<std::wstring>{L"Stopping services...", L"Removing Shortcuts...", L"Removing Files...",
                                       L"Removing registry keys..."}),
            recorder.texts);
  // The finished callback has run once by the time Remove returns, and an empty map means no
  // failure was recorded.
  ASSERT_EQ(1u, recorder.finished.size());
  EXPECT_TRUE(recorder.finished[0].empty());
}

TEST(ProductFinder, AnyOtherSourceFindsNothing) {
  Recorder recorder;
  int source = 0;
  auto finder = recorder.Make(&source);
  finder->Search();
  EXPECT_EQ((std::vector<std::wstring>{L"Searching in file system...", L"Searching in registry..."}), recorder.texts);
  FoundProductList products;
  finder->GetFoundProducts(products);
  EXPECT_TRUE(products.empty());
}

TEST(ProductFinder, AnEmptyProgressCallbackFailsTheFileSystemPhase) {
  // Calling an empty std::function throws bad_function_call, and Search lets it through to the
  // caller.
  auto finder = std::make_shared<ProductFinder>(nullptr, ProgressCallback(), FinishedCallback());
  EXPECT_THROW(finder->Search(), std::bad_function_call);
}

} // namespace
