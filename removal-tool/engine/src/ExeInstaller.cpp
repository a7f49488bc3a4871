#include "RemovalTool/ExeInstaller.h"

#include "RemovalTool/Log.h"
#include "RemovalTool/Process.h"
#include "RemovalTool/Registry.h"
#include "WinCommon/EnvironmentHolder.h"
#include "WinCommon/Handles.h"
#include "WinCommon/TokenHolder.h"

#include <windows.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using NtProcessFunction = LONG(NTAPI*)(HANDLE);

// PROCESS_ALL_ACCESS as older SDKs define it.
const DWORD LegacyProcessAllAccess = 0x1F0FFF;
const unsigned NoExitCode = 0xFFFFFFFF;

std::wstring EraseAll(const std::wstring& text, const std::wstring& part) {
  std::wstring result;
  size_t from = 0;
  for (size_t at; (at = text.find(part, from)) != std::wstring::npos; from = at + part.size())
    result.append(text, from, at - from);
  result.append(text, from, std::wstring::npos);
  return result;
}

void ApplyToProcess(NtProcessFunction function, DWORD processId) {
  const WinCommon::KernelHandle process(OpenProcess(LegacyProcessAllAccess, FALSE, processId));
  if (process)
    function(process.Get());
}

class EXEInstaller final : public RemovalTool::IEXEInstaller {
public:
  explicit EXEInstaller(std::shared_ptr<RemovalTool::IProductInfo> module) : module_(std::move(module)) {}

  void Terminate() override;
  void Pause(bool pause) override;
  bool Uninstall() override;

  // Starts the program (its path is also the application name, so that the command line
  // cannot make the system search for another program) and waits for it.
  unsigned RunProcess(const std::wstring& programPath, std::wstring& commandLine);

private:
  std::shared_ptr<RemovalTool::IProductInfo> module_;
  std::shared_ptr<PROCESS_INFORMATION> process_;
  std::recursive_mutex lock_;
  std::set<DWORD> pausedChildren_;
};

bool EXEInstaller::Uninstall() {
  if (!module_)
    return true;

  std::wstring programPath;
  if (module_->Kind() == 1) {
    const std::wstring key = module_->AppUninstallKey();
    std::wstring text;
    if (!key.empty() && RemovalTool::Registry::ReadString(HKEY_CURRENT_USER, key, L"UninstallString", text)) {
      RT_LOG_INFO(L"HLVAppHelper::Uninstall start");
      if (!text.empty()) {
        text = EraseAll(text, L" /UNINST");
        if (!text.empty())
          text = EraseAll(text, L"\"");
      }
      programPath = text;
    }
  }

  if (programPath.empty() || GetFileAttributesW(programPath.c_str()) == INVALID_FILE_ATTRIBUTES)
    return true;

  std::wstring commandLine = L"\"" + programPath + L"\" " + module_->CmdUninstall();
  RunProcess(programPath, commandLine);
  return !module_->IsInstalled();
}

unsigned EXEInstaller::RunProcess(const std::wstring& programPath, std::wstring& commandLine) {
  unsigned exitCode = NoExitCode;
  // This call keeps its own reference: Terminate may drop the member meanwhile, and the
  // handles are closed here, once, whatever happened to it.
  const auto record = std::make_shared<PROCESS_INFORMATION>();
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    process_ = record;
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(L'\0');

  // CreateProcessW fills a local record, copied under the lock, so that Terminate never
  // reads a half-written one.
  auto start = [&](DWORD flags, void* environment) {
    PROCESS_INFORMATION started{};
    const BOOL result = CreateProcessW(programPath.c_str(), buffer.data(), nullptr, nullptr, FALSE, flags, environment,
                                       nullptr, &startup, &started);
    const DWORD error = GetLastError();
    {
      std::lock_guard<std::recursive_mutex> guard(lock_);
      *record = started;
    }
    return std::make_pair(result ? 1 : 0, error);
  };

  bool attempted = false;
  try {
    WinCommon::TokenHolder token;
    WinCommon::EnvironmentHolder environment(token.Handle());
    attempted = true;
    const auto result = start(CREATE_UNICODE_ENVIRONMENT, environment.Block());
    RT_LOG_INFO(L"Create Process Async. Cmd: " << commandLine << L". Result:" << result.first << L". Last Error:"
                                               << static_cast<unsigned long>(result.second));
  } catch (...) {
    // Without the user's environment block the uninstaller inherits ours. A process already
    // started is never started a second time.
    if (!attempted) {
      const auto result = start(0, nullptr);
      RT_LOG_INFO(L"Create Process Async. Cmd: " << commandLine << L". Result:" << result.first << L". Last Error:"
                                                 << static_cast<unsigned long>(result.second));
    }
  }

  // Only this thread writes the record's fields, so it reads them without the lock.
  if (record->hProcess) {
    WaitForSingleObject(record->hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(record->hProcess, &code))
      exitCode = code;
    // Closed under the lock: while Terminate holds it, the handle keeps the process id from
    // being reused by another process.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    CloseHandle(record->hProcess);
    record->hProcess = nullptr;
    record->dwProcessId = 0;
  }

  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (record->hThread) {
    CloseHandle(record->hThread);
    record->hThread = nullptr;
    record->dwThreadId = 0;
  }
  if (process_ == record)
    process_.reset();
  return exitCode;
}

void EXEInstaller::Terminate() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (process_ && process_->hProcess) {
    const DWORD processId = process_->dwProcessId;
    for (DWORD child : RemovalTool::Process::GetDescendants(processId))
      RemovalTool::Process::Terminate(child);
    RemovalTool::Process::EndProcess(processId, RemovalTool::Process::PauseWhen::Opened);
    RemovalTool::Process::Terminate(processId);
  }
  process_.reset();
}

void EXEInstaller::Pause(bool pause) {
  // Held throughout: the process id stays valid while RunProcess cannot close its handle,
  // and the set of paused children is shared by both directions.
  std::lock_guard<std::recursive_mutex> guard(lock_);
  const DWORD processId = process_ && process_->hProcess ? process_->dwProcessId : 0;
  if (processId == 0)
    return;
  const FARPROC address = GetProcAddress(GetModuleHandleW(L"ntdll"), pause ? "NtSuspendProcess" : "NtResumeProcess");
  if (!address)
    return;
  const auto function = reinterpret_cast<NtProcessFunction>(reinterpret_cast<void (*)()>(address));

  ApplyToProcess(function, processId);
  if (pause)
    pausedChildren_ = RemovalTool::Process::GetDescendants(processId);
  for (DWORD child : pausedChildren_)
    ApplyToProcess(function, child);
}

} // namespace

namespace RemovalTool {

std::shared_ptr<IEXEInstaller> MakeExeInstaller(std::shared_ptr<IProductInfo> module) {
  return std::make_shared<EXEInstaller>(std::move(module));
}

} // namespace RemovalTool
