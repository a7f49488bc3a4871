#pragma once
// What the message application's uninstaller fixture (C:\fixtures\message-uninstaller.exe)
// and its tests agree on. Shared by the fixture program itself, so only plain constants here.

namespace TestSupport {
namespace MessageUninstaller {

constexpr wchar_t FileName[] = L"message-uninstaller.exe";
// The switches the removal must pass; anything else ends the fixture with WrongSwitchesExitCode.
constexpr wchar_t ExpectedSwitches[] = L"/UNINST /FULLSILENT";
// Written next to the uninstaller when it starts and rewritten when it ends: UTF-8 lines
// "Name=Value" with CR LF. Replaced in one step, so a reader never sees half of it.
constexpr wchar_t RecordFileName[] = L"uninstall-record.txt";

// Steering: environment variables, read by the fixture from its own environment. Put them in
// HKCU\Environment so that they reach it through the user's environment block.
// Fail: remove nothing and exit with this (decimal) code.
constexpr wchar_t ExitCodeVariable[] = L"MESSAGE_UNINSTALLER_EXIT_CODE";
// "1": remove the files but leave the uninstall key.
constexpr wchar_t KeepKeyVariable[] = L"MESSAGE_UNINSTALLER_KEEP_KEY";
// Milliseconds to wait after the start record is written, before anything is removed.
constexpr wchar_t WaitVariable[] = L"MESSAGE_UNINSTALLER_WAIT_MS";
// "1": start a child copy of the fixture (switch ChildSwitch) that only waits as long.
constexpr wchar_t ChildVariable[] = L"MESSAGE_UNINSTALLER_CHILD";
constexpr wchar_t ChildSwitch[] = L"/CHILD";

constexpr unsigned long WrongSwitchesExitCode = 10;
constexpr unsigned long RemovalFailedExitCode = 11;

// Record names.
constexpr wchar_t RecordStage[] = L"Stage"; // "started", then "finished"
constexpr wchar_t RecordCommandLine[] = L"CommandLine";
constexpr wchar_t RecordModule[] = L"Module"; // the fixture's own path
constexpr wchar_t RecordTemp[] = L"TEMP";
constexpr wchar_t RecordProcessId[] = L"ProcessId";
constexpr wchar_t RecordChildProcessId[] = L"ChildProcessId";
constexpr wchar_t RecordSwitches[] = L"Switches"; // "ok" or "wrong"
constexpr wchar_t RecordKeyRemoved[] = L"KeyRemoved"; // "1" or "0", when finished
constexpr wchar_t RecordExitCode[] = L"ExitCode"; // when finished

} // namespace MessageUninstaller
} // namespace TestSupport
