/*
 * Writes records as CR LF lines into time-named files and keeps the closed files of the folder
 * within limits. Write first closes a full or failed file, then opens a new one if none is open,
 * then writes. Closing hands the file to the collector, whose Store deletes from the old end of
 * its list to make room. Scan fills that list with files already in the folder, so it has to run
 * before the first Store for them to count.
 */
#include "LogFile.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

namespace Log {
namespace Detail {
namespace {

// "%Y.%m.%d_%H.%M.%S.%f"
constexpr const wchar_t TimePattern[] = L"dddd.dd.dd_dd.dd.dd.dddddd";
// The minus 1 drops the terminating null, leaving 26 characters.
constexpr std::size_t TimeLength = sizeof TimePattern / sizeof TimePattern[0] - 1;

std::uint64_t FileTimeValue(const FILETIME& time) {
  // The cast comes before the shift because shifting a 32-bit value by 32 is undefined; high 1 and
  // low 5 give 4294967301.
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

std::uint64_t FileSize(const WIN32_FILE_ATTRIBUTE_DATA& data) {
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

[[noreturn]] void ThrowSystemError(DWORD code, const char* what) {
  throw std::system_error(static_cast<int>(code), std::system_category(), what);
}

} // namespace

FileCollector::FileCollector(const std::wstring& folder, CollectorLimits limits) : folder_(folder), limits_(limits) {
  std::filesystem::create_directories(std::filesystem::path(folder_));
}

std::uint64_t FileCollector::FreeSpace() const {
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(folder_.c_str(), &available, nullptr, nullptr))
    return std::numeric_limits<std::uint64_t>::max();  // unknown: no reason to delete
  return available.QuadPart;
}

void FileCollector::Scan(const std::function<bool(const std::wstring& fileName)>& matches) {
  std::vector<Entry> found;
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW((std::filesystem::path(folder_) / L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE)
    return;
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && matches(data.cFileName)) {
      const std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      found.push_back(Entry{(std::filesystem::path(folder_) / data.cFileName).wstring(), size,
                            FileTimeValue(data.ftLastWriteTime)});
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);

  for (const Entry& entry : found) {
    files_.push_back(entry);
    totalSize_ += entry.size;
  }
  // Store deletes from the front, so the order decides which file goes first; files with equal
  // write times keep their order.
  std::stable_sort(files_.begin(), files_.end(),
                   [](const Entry& a, const Entry& b) { return a.writeTime < b.writeTime; });
}

void FileCollector::Store(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
    return;  // gone already: nothing to keep
  const Entry stored{path, FileSize(data), FileTimeValue(data.ftLastWriteTime)};

  std::uint64_t freeSpace = limits_.minFreeSpace != 0 ? FreeSpace() : 0;
  // Captures by reference, so each test sees the totals left by the last deletion. The count uses
  // >= to leave a place for the new file: with maxFiles 3 and 3 collected, one goes and the new
  // file makes 3 again. If the list runs out first, the new file is still kept.
  auto exceeded = [&] {
    return totalSize_ + stored.size > limits_.maxTotalSize ||
           (limits_.minFreeSpace != 0 && freeSpace < limits_.minFreeSpace) || files_.size() >= limits_.maxFiles;
  };
  for (auto it = files_.begin(); it != files_.end() && exceeded();) {
    const DWORD attributes = GetFileAttributesW(it->path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      if (!DeleteFileW(it->path.c_str())) {
        ++it;
        continue;
      }
      // Asked again after each deletion, since the volume's free space also changes through other
      // programs.
      if (limits_.minFreeSpace != 0)
        freeSpace = FreeSpace();
    }
    // Deleted, or no longer a file of ours.
    totalSize_ -= it->size;
    it = files_.erase(it);
  }

  files_.push_back(stored);
  totalSize_ += stored.size;
}

LogFile::LogFile(FileCollector collector, std::wstring nameSuffix, std::uint64_t rotationSize)
    : collector_(std::move(collector)), nameSuffix_(std::move(nameSuffix)), rotationSize_(rotationSize),
      file_(INVALID_HANDLE_VALUE) {}

LogFile::~LogFile() {
  try {
    if (file_ != INVALID_HANDLE_VALUE)
      CloseAndCollect();
  } catch (...) {
  }
}

bool LogFile::IsLogFileName(const std::wstring& fileName, const std::wstring& nameSuffix) {
  if (fileName.size() != TimeLength + nameSuffix.size())
    return false;
  for (std::size_t i = 0; i < TimeLength; ++i) {
    const wchar_t c = fileName[i];
    // A 'd' in the pattern accepts any digit, and every other character must match exactly.
    // Calendar ranges are not checked, so month 99 passes.
    if (TimePattern[i] == L'd' ? (c < L'0' || c > L'9') : c != TimePattern[i])
      return false;
  }
  return fileName.compare(TimeLength, std::wstring::npos, nameSuffix) == 0;
}

std::wstring LogFile::NextFileName() {
  using namespace std::chrono;
  std::int64_t now = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  // Two files opened within one microsecond must not get the same name: the second would
  // empty the first.
  if (now <= lastNameTime_)
    now = lastNameTime_ + 1;
  lastNameTime_ = now;

  const std::time_t seconds = static_cast<std::time_t>(now / 1000000);
  const long micro = static_cast<long>(now % 1000000);
  std::tm local{};
  localtime_s(&local, &seconds);
  wchar_t text[64];
  // The zero-padded widths must agree with TimePattern, or IsLogFileName would not recognise these
  // files on a later Scan; 42 microseconds print as "000042".
  std::swprintf(text, sizeof text / sizeof text[0], L"%04d.%02d.%02d_%02d.%02d.%02d.%06ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, micro);
  return text + nameSuffix_;
}

void LogFile::Open() {
  const std::wstring path = (std::filesystem::path(collector_.Folder()) / NextFileName()).wstring();
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    ThrowSystemError(GetLastError(), "cannot open the log file");
  // The state changes only once the file exists, so after a failed open file_ is still invalid and
  // the next Write tries again.
  file_ = file;
  path_ = path;
  written_ = 0;
  failed_ = false;
}

void LogFile::CloseAndCollect() {
  // The handle is closed first: it was opened without delete sharing, so DeleteFileW would fail
  // while it is open.
  CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  if (written_ == 0)
    DeleteFileW(path_.c_str());  // an empty file is no log
  else
    collector_.Store(path_);
  written_ = 0;
  failed_ = false;
}

void LogFile::Write(const char* data, std::size_t size) {
  std::string line;
  line.reserve(size + 2);
  for (std::size_t i = 0; i < size; ++i) {
    // Only a bare line feed gets a carriage return: "a\nb" becomes "a\r\nb\r\n", while "a\r\n"
    // stays as it is.
    if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r'))
      line += '\r';
    line += data[i];
  }
  if (line.empty() || line.back() != '\n')
    line += "\r\n";

  // The size test counts the converted line: at rotation size 100 with 90 bytes written, a 10-byte
  // line already starts a new file. A record larger than the limit is not split but goes whole
  // into a fresh file.
  if (file_ != INVALID_HANDLE_VALUE && (failed_ || (written_ > 0 && written_ + line.size() >= rotationSize_)))
    CloseAndCollect();
  if (file_ == INVALID_HANDLE_VALUE)
    Open();

  DWORD done = 0;
  const BOOL ok = WriteFile(file_, line.data(), static_cast<DWORD>(line.size()), &done, nullptr);
  written_ += done;
  if (!ok || done != line.size()) {
    // A short write that reports success sets no error code, so disk full is used instead.
    const DWORD code = ok ? ERROR_HANDLE_DISK_FULL : GetLastError();
    // Makes the next Write leave this file, which may end in a partial line, and start another.
    failed_ = true;
    ThrowSystemError(code, "cannot write the log file");
  }
}

} // namespace Detail
} // namespace Log
