#pragma once
// Reading back log files in the tests: lines and the fields a log line begins with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TestSupport {

// The lines of a log file's content without their CR LF ends. A lone CR or LF, or a last
// line without its end, fails the current test.
inline std::vector<std::string> SplitCrlfLines(const std::string& content) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < content.size()) {
    const std::string::size_type end = content.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "last line has no CR LF end: " << content.substr(start);
      break;
    }
    std::string line = content.substr(start, end - start);
    EXPECT_EQ(std::string::npos, line.find_first_of("\r\n")) << "lone CR or LF in: " << line;
    lines.push_back(std::move(line));
    start = end + 2;
  }
  return lines;
}

// A line's six leading fields and the statement's text after them.
struct LogLine {
  unsigned long lineId = 0;
  std::string severity;
  std::string timeStamp;  // "YYYY-MM-DD HH:MM:SS.ffffff"
  std::string upTime;     // "HH:MM:SS", hours possibly longer
  unsigned long processId = 0;
  unsigned long threadId = 0;
  std::string text;
};

// Whether 'value' has the digits and separators of 'shape' ('d' a digit, 'h' a lower-case
// hexadecimal digit, anything else itself).
inline bool HasShape(const std::string& value, const std::string& shape) {
  if (value.size() != shape.size())
    return false;
  for (std::string::size_type i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (shape[i] == 'd' ? !(c >= '0' && c <= '9')
        : shape[i] == 'h' ? !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))
                          : c != shape[i])
      return false;
  }
  return true;
}

// Parses "[LineID][Severity][TimeStamp][UpTime][0x........][0x........]text"; false when
// the layout differs.
inline bool ParseLogLine(const std::string& line, LogLine& parsed) {
  std::string fields[6];
  std::string::size_type pos = 0;
  for (std::string& field : fields) {
    if (pos >= line.size() || line[pos] != '[')
      return false;
    const std::string::size_type close = line.find(']', pos);
    if (close == std::string::npos)
      return false;
    field = line.substr(pos + 1, close - pos - 1);
    pos = close + 1;
  }
  if (fields[0].empty() || fields[0].find_first_not_of("0123456789") != std::string::npos)
    return false;
  if (fields[1].empty() || fields[1].find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos)
    return false;
  if (!HasShape(fields[2], "dddd-dd-dd dd:dd:dd.dddddd"))
    return false;
  const std::string::size_type colon = fields[3].find(':');
  if (colon == std::string::npos || colon < 2 ||
      !HasShape(fields[3], std::string(colon, 'd') + ":dd:dd"))
    return false;
  if (!HasShape(fields[4], "0xhhhhhhhh") || !HasShape(fields[5], "0xhhhhhhhh"))
    return false;
  parsed.lineId = std::stoul(fields[0]);
  parsed.severity = fields[1];
  parsed.timeStamp = fields[2];
  parsed.upTime = fields[3];
  parsed.processId = std::stoul(fields[4].substr(2), nullptr, 16);
  parsed.threadId = std::stoul(fields[5].substr(2), nullptr, 16);
  parsed.text = line.substr(pos);
  return true;
}

} // namespace TestSupport
