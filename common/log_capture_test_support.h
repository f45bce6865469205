// Tests only: the process log of a test binary, with every level switched
// on, written to a private folder and read back.
//
// Link the object library vq_log_capture_test_support into the test: before
// main runs it points the user's cache and configuration folders at a fresh
// temporary folder and writes the log switch there, so the first line of the
// process already goes to that file. Tests that change those variables later
// do not move the log.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vq::testing {

struct LogLine {
  std::u16string function;  // "Class::Method"
  std::u16string level;     // "err:", "trace:"
  std::u16string message;
};

class LogCapture {
 public:
  // How many lines the log holds now.
  static size_t Mark();
  static std::vector<LogLine> LinesSince(size_t mark);
  // True when a line since `mark` has that function text and message.
  static bool Has(size_t mark, std::u16string_view function, std::u16string_view message);
  // The folders the capture set up (XDG_CONFIG_HOME, XDG_CACHE_HOME).
  static const std::string& Folder();
};

// Lines of a log file's text (UTF-16LE with its byte-order mark).
std::vector<LogLine> ParseLogFile(const std::string& path);

}  // namespace vq::testing
