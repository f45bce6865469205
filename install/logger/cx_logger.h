// CxLogger: the diagnostic logger of the installer and the uninstaller. It
// is off unless "xLogConfig.ini" beside the running program switches it on.
//
// Configuration (read once, when the logger is made):
//   ["*"] log=N             level for every program reading the file; when
//                           absent, the program's own "log" counts
//   [<program file name>] log=N, filter=text, LogDirName=name
// Level bit 0 sends records to the debugger output (stderr, UTF-8), bit 1
// appends them to <XDG data>/<LogDirName>/Logs/<program file name>.log
// (LogDirName defaults to the program file name). The file is UTF-16LE text
// without a byte-order mark, mode 0600, opened for appending so that several
// processes can write it at once; each record is one write. A folder or file
// that cannot be made switches file output off silently.
//
// A record is "<local time> [<tag>] <message>\r\n" with the time as
// "%Y-%m-%d %H:%M:%S"; messages are cut to 4095 UTF-16 units. With a filter,
// only records whose tag occurs in the filter text (case-sensitive) are
// written.
//
// Any thread: one lock serialises formatting and output, so records of one
// process never interleave. Nothing throws.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "platform/fd/unique_fd.h"
#include "platform/text/wformat.h"

class CxLogger {
 public:
  static constexpr size_t kMaxMessageUnits = 4095;
  static constexpr size_t kMaxFilterUnits = 259;

  // The logger of the program at `program_path`, writing its file under
  // `data_folder` (the user's application-data folder).
  CxLogger(const std::string& program_path, const std::string& data_folder);
  virtual ~CxLogger();
  CxLogger(const CxLogger&) = delete;
  CxLogger& operator=(const CxLogger&) = delete;

  // The process's logger for /proc/self/exe and the XDG data folder, made on
  // first use (from any thread) and kept until the process ends.
  static CxLogger* Instance();

  bool enabled() const { return file_output_ || debug_output_; }
  bool file_output() const { return file_output_; }
  bool debug_output() const { return debug_output_; }
  // The log file's path; empty without file output.
  const std::string& file_path() const { return file_path_; }

  // Formats with the Windows printf rules (platform/text/wformat.h).
  template <typename... Args>
  void Write(std::u16string_view tag, std::u16string_view format, const Args&... args) {
    if (enabled())
      WriteFormatted(tag, format, {vq::text::FormatArg(args)...});
  }

  // The record of one message, as it goes out (time text given).
  static std::u16string Record(std::u16string_view time_text, std::u16string_view tag, std::u16string_view message);
  // Whether a record of `tag` passes `filter`.
  static bool PassesFilter(std::u16string_view filter, std::u16string_view tag);

 private:
  void WriteFormatted(std::u16string_view tag, std::u16string_view format,
                      std::initializer_list<vq::text::FormatArg> args);
  void OpenFile(const std::string& data_folder, const std::u16string& dir_name, const std::string& program_name);

  bool file_output_ = false;
  bool debug_output_ = false;
  std::u16string filter_;
  std::string file_path_;
  vq::platform::UniqueFd file_;
  std::mutex lock_;
};
