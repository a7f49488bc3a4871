// What the removal does with the folders around the generation's traces: links at trace paths,
// folders that only the removal empties, folders that stay for entries deleted at the restart.
#include "RemovalRecorder.h"

#include "TestSupport/Processes.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/Traces.h"

#include "../src/detail/EntryAttributes.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using RemovalTests::Contains;
using RemovalTests::Recorder;
using TestSupport::Exists;
using TestSupport::KnownFolder;
using TestSupport::Planted;

const std::wstring Local = KnownFolder(CSIDL_LOCAL_APPDATA);
const std::wstring Common = KnownFolder(CSIDL_COMMON_APPDATA);
const std::wstring Temp = TestSupport::TempPath();
// A settings folder of the generation's file list, removed whole.
const std::wstring SettingsFolder = Local + L"\\Tessary\\UserManagement";

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Wine cannot make links (see FolderTreeTest): a real folder stands for one, through the
// attributes the search and the removal read.
class LinkStandIn {
public:
  explicit LinkStandIn(const std::wstring& path) {
    RemovalTool::Detail::SetAttributeFilter([path](const std::wstring& entry, DWORD attributes) {
      return entry == path && attributes != INVALID_FILE_ATTRIBUTES ? attributes | FILE_ATTRIBUTE_REPARSE_POINT
                                                                    : attributes;
    });
  }
  ~LinkStandIn() { RemovalTool::Detail::SetAttributeFilter(nullptr); }
  LinkStandIn(const LinkStandIn&) = delete;
  LinkStandIn& operator=(const LinkStandIn&) = delete;
};

TEST(RemovalFolders, ALinkAtATracePathIsShownAndRemovedAsAnEntryOnly) {
  TestSupport::PendingDeletionsGuard pending;
  // What the link points to, as far as the search and the removal may know: someone's files,
  // one of them read-only (refused with 5, it would be scheduled for the restart).
  Planted target(SettingsFolder + L"\\elsewhere.dat", "not the generation's");
  Planted readOnly(SettingsFolder + L"\\readonly.dat", "not the generation's");
  ASSERT_TRUE(SetFileAttributesW(readOnly.Path().c_str(), FILE_ATTRIBUTE_READONLY));
  LinkStandIn link(SettingsFolder);

  Recorder recorder;
  auto finder = recorder.Make();
  finder->Search();
  const RemovalTests::Found found = RemovalTests::Results(*finder);
  EXPECT_TRUE(Contains(found.paths, SettingsFolder));
  EXPECT_FALSE(Contains(found.paths, target.Path()));
  EXPECT_FALSE(Contains(found.paths, readOnly.Path()));
  const std::vector<std::wstring> pendingBefore = TestSupport::PendingDeletions();

  finder->Remove();
  ASSERT_EQ(1u, recorder.finished.size());
  // A real link goes at once; the stand-in is a folder with content, so removing it as an
  // entry fails, and nothing inside it is touched or scheduled.
  EXPECT_EQ((FailureMap{{SettingsFolder, ERROR_DIR_NOT_EMPTY}}), recorder.finished[0]);
  EXPECT_TRUE(Exists(target.Path()));
  EXPECT_TRUE(Exists(readOnly.Path()));
  EXPECT_EQ(pendingBefore, TestSupport::PendingDeletions());
  SetFileAttributesW(readOnly.Path().c_str(), FILE_ATTRIBUTE_NORMAL);
}

struct EmptiedCase {
  const char* label;
  std::vector<std::wstring> traces; // files of the generation
  std::vector<std::wstring> others; // files and folders ("\" at the end) that stay
  std::vector<std::wstring> gone;
  std::vector<std::wstring> kept;
};

TEST(RemovalFolders, FoldersTheRemovalLeavesEmptyGoAndNoOthers) {
  const std::wstring halverond = Local + L"\\Halverond";
  const std::wstring installerParent = Common + L"\\Tessary Kaleon 12";
  const std::wstring tempMaker = Temp + L"\\Halverond";
  const EmptiedCase cases[] = {
      {"a folder of the list emptied by another one's removal",
       {halverond + L"\\Temp\\Halverond_Message_2.exe"},
       {},
       {halverond + L"\\Temp", halverond},
       {}},
      {"a folder of the list that holds someone else's file",
       {halverond + L"\\Temp\\Halverond_Message_2.exe"},
       {halverond + L"\\notes.txt"},
       {halverond + L"\\Temp"},
       {halverond}},
      {"the parent of the old installer folder",
       {installerParent + L"\\Installation\\setup.log"},
       {},
       {installerParent},
       {}},
      {"the parent of the old installer folder with another folder",
       {installerParent + L"\\Installation\\setup.log"},
       {installerParent + L"\\Backup\\"},
       {installerParent + L"\\Installation"},
       {installerParent}},
      {"the parent of the old installer folder, empty before", {}, {installerParent + L"\\"}, {}, {installerParent}},
      {"the maker's temporary folder",
       {tempMaker + L"\\Tessary Kaleon 12\\unpack\\data.cab"},
       {},
       {tempMaker},
       {}},
      {"the maker's temporary folder with another product's folder",
       {tempMaker + L"\\Tessary Kaleon 12\\unpack\\data.cab"},
       {tempMaker + L"\\Tessary Velnor 13\\data.cab"},
       {tempMaker + L"\\Tessary Kaleon 12"},
       {tempMaker, tempMaker + L"\\Tessary Velnor 13\\data.cab"}},
  };
  for (const EmptiedCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::unique_ptr<Planted>> planted;
    for (const std::wstring& trace : c.traces)
      planted.push_back(std::make_unique<Planted>(trace, "generation 12"));
    for (const std::wstring& other : c.others) {
      if (other.back() == L'\\')
        planted.push_back(std::make_unique<Planted>(other.substr(0, other.size() - 1)));
      else
        planted.push_back(std::make_unique<Planted>(other, "someone else's"));
    }

    Recorder recorder;
    auto finder = recorder.Make();
    finder->Search();
    finder->Remove();
    ASSERT_EQ(1u, recorder.finished.size());
    EXPECT_EQ(FailureMap(), recorder.finished[0]);
    for (const std::wstring& trace : c.traces)
      EXPECT_FALSE(Exists(trace)) << Narrow(trace);
    for (const std::wstring& folder : c.gone)
      EXPECT_FALSE(Exists(folder)) << Narrow(folder);
    for (const std::wstring& folder : c.kept)
      EXPECT_TRUE(Exists(folder)) << Narrow(folder);
  }
}

// The install folder of a running program stays until the restart; scheduled after the
// program's file, it goes with it then.
TEST(RemovalFolders, AFolderLeftOnlyForEntriesOfTheRestartIsScheduledAfterThem) {
  TestSupport::PendingDeletionsGuard pending;
  Planted settings(SettingsFolder);
  ASSERT_TRUE(TestSupport::CopyFixture(L"sleeper.exe", settings / L"sub\\running.exe"));
  Planted readOnly(settings / L"readonly.txt", "ro");
  ASSERT_TRUE(SetFileAttributesW(readOnly.Path().c_str(), FILE_ATTRIBUTE_READONLY));
  TestSupport::ChildProcess running = TestSupport::StartProcess(settings / L"sub\\running.exe", L"--seconds 120");
  ASSERT_TRUE(running.Started());

  Recorder recorder;
  auto finder = recorder.Make();
  finder->Search();
  finder->Remove();

  ASSERT_EQ(1u, recorder.finished.size());
  const FailureMap expected{{SettingsFolder, ERROR_ACCESS_DENIED},
                            {settings / L"readonly.txt", ERROR_ACCESS_DENIED},
                            {settings / L"sub", ERROR_ACCESS_DENIED},
                            {settings / L"sub\\running.exe", ERROR_ACCESS_DENIED}};
  EXPECT_EQ(expected, recorder.finished[0]);
  // Each folder after what is inside it, as the restart works through the list in order.
  const std::vector<std::wstring> scheduled = TestSupport::PendingDeletions();
  auto at = [&scheduled](const std::wstring& path) {
    return std::find(scheduled.begin(), scheduled.end(), path) - scheduled.begin();
  };
  for (const auto& entry : expected)
    EXPECT_LT(at(entry.first), static_cast<std::ptrdiff_t>(scheduled.size())) << Narrow(entry.first);
  EXPECT_LT(at(settings / L"sub\\running.exe"), at(settings / L"sub"));
  EXPECT_LT(at(settings / L"sub"), at(SettingsFolder));
  EXPECT_LT(at(settings / L"readonly.txt"), at(SettingsFolder));
  running.Kill();
  SetFileAttributesW(readOnly.Path().c_str(), FILE_ATTRIBUTE_NORMAL);
}

} // namespace
