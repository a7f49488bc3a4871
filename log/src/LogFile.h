#pragma once
// The log file of the process: naming, line ends, size rotation and the collection of
// closed files. Not synchronised: the sink that owns it serialises the writes.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace Log {
namespace Detail {

struct CollectorLimits {
  std::uint64_t maxTotalSize;  // of the collected files together
  std::uint64_t minFreeSpace;  // on the folder's volume; 0: not checked
  std::size_t maxFiles;
};

// The closed log files of one folder, oldest first.
class FileCollector {
public:
  // Creates the folder with any missing parents; throws std::filesystem::filesystem_error.
  FileCollector(const std::wstring& folder, CollectorLimits limits);

  // Takes the files of the folder whose names 'matches' accepts into the collection,
  // oldest (last written) first.
  void Scan(const std::function<bool(const std::wstring& fileName)>& matches);

  // Takes a closed file into the collection. First deletes the oldest collected files while
  // the total size with the new file exceeds the limit, while the free space is below the
  // minimum, or while the collection holds the maximum count or more. A file that cannot be
  // deleted stays and is passed over. Never throws but std::bad_alloc.
  void Store(const std::wstring& path);

  const std::wstring& Folder() const { return folder_; }
  std::size_t Count() const { return files_.size(); }

private:
  struct Entry {
    std::wstring path;
    std::uint64_t size;
    std::uint64_t writeTime;
  };

  std::uint64_t FreeSpace() const;

  std::wstring folder_;
  CollectorLimits limits_;
  std::deque<Entry> files_;
  std::uint64_t totalSize_ = 0;
};

// Writes records as lines into files named <local time "%Y.%m.%d_%H.%M.%S.%f"> + suffix
// in the collector's folder. The first file is opened by the first record; a record that
// would bring the file to the rotation size goes to a new file, and the full one is handed
// to the collector. Destruction closes and collects the open file.
class LogFile {
public:
  LogFile(FileCollector collector, std::wstring nameSuffix, std::uint64_t rotationSize);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // One record, UTF-8: every line feed that has no carriage return before it is written as
  // CR LF, and a line end is added unless the text ends with one. Throws std::system_error
  // when no file can be opened or the write fails; the next record tries again.
  void Write(const char* data, std::size_t size);

  // Whether a file name is one this log writes: the time pattern, then the suffix.
  static bool IsLogFileName(const std::wstring& fileName, const std::wstring& nameSuffix);

  const std::wstring& CurrentPath() const { return path_; }
  FileCollector& Collector() { return collector_; }

private:
  void Open();
  void CloseAndCollect();
  std::wstring NextFileName();

  FileCollector collector_;
  std::wstring nameSuffix_;
  std::uint64_t rotationSize_;
  void* file_;  // the open file's handle, or INVALID_HANDLE_VALUE
  bool failed_ = false;
  std::wstring path_;
  std::uint64_t written_ = 0;
  std::int64_t lastNameTime_ = 0;  // microseconds since the epoch of the last file name
};

} // namespace Detail
} // namespace Log
