// WriteLog: each program's one diagnostic output.
//
// Line: "2024-05-06 07:08:09 (VaultiqMainApp::Run:59) err: message\r\n",
// local time, the caller's function text and line, the level word (1
// "err:", 2 "fixme:", 4 "warn:", anything else "trace:"), the message
// formatted with the Windows printf rules of platform/text/wformat.h.
//
// Switch: the DWORD "type" under the current user's settings key
// "{0B63918C-A564-4740-9B70-63AB8458DE69}\<log name>", read once when the
// process's writer is created (a missing value or another type is 0). Bit 0
// copies every line to stderr (the debugger output); bit 1 writes every line
// to the file; errors (level 1) always go to the file; with the switch 0
// nothing but errors is even formatted.
//
// File: "<log name>.log" in the folder "{0B63918C-...}" of the user's private
// temporary folder (platform/folders), UTF-16LE with a byte-order mark, mode
// 0600, each line synced to disk before WriteLog returns
// (platform/logfile). The log name is "RiriRUDiro" for the main program; the
// account service calls SetProcessLogName("NuvLoginServerLogs") before its
// first line.
//
// Any thread may log at any time; lines never interleave. Every failure
// (no folder, no file, a failed write) is silent: the line is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/settings/settings_store.h"
#include "platform/text/wformat.h"

inline constexpr int kLogError = 1;
inline constexpr int kLogFixme = 2;
inline constexpr int kLogWarn = 4;
inline constexpr int kLogTrace = 8;

inline constexpr char16_t kLogGuidFolder[] = u"{0B63918C-A564-4740-9B70-63AB8458DE69}";
inline constexpr char16_t kMainLogName[] = u"RiriRUDiro";

struct LogTime {
  int year, month, day, hour, minute, second;
};

class LogWriter {
 public:
  using Clock = std::function<LogTime()>;
  using DebugOutput = std::function<void(std::u16string_view line)>;

  // `log_file` is the full path of the file; `folder` is created (private)
  // before each file write. Clock and debug output default to the local
  // time and stderr.
  LogWriter(uint32_t log_switch, std::string folder, std::string log_file, Clock clock = {},
            DebugOutput debug_output = {});

  bool WillWrite(int level) const { return switch_ != 0 || level == kLogError; }

  template <typename... Args>
  void Print(int level, std::u16string_view function, unsigned long line, std::u16string_view format,
             const Args&... args) const {
    if (!WillWrite(level))
      return;
    if constexpr (sizeof...(Args) == 0) {
      Write(level, function, line, format, {});
    } else {
      const vq::text::FormatArg list[] = {vq::text::FormatArg(args)...};
      Write(level, function, line, format, list);
    }
  }
  void Write(int level, std::u16string_view function, unsigned long line, std::u16string_view format,
             std::span<const vq::text::FormatArg> args) const;

  static std::u16string FormatLine(const LogTime& time, std::u16string_view function, unsigned long line, int level,
                                   std::u16string_view message);
  // The switch of `log_name` in `store` (the current user's hive).
  static uint32_t ReadSwitch(const vq::platform::SettingsStore& store, std::u16string_view log_name);
  // The log folder in the user's private temporary folder; empty when that
  // folder cannot be had.
  static std::string LogFolder();

 private:
  uint32_t switch_;
  std::string folder_;
  std::string file_;
  Clock clock_;
  DebugOutput debug_output_;
};

// Must come before the first line of the process; later calls change nothing.
void SetProcessLogName(std::u16string_view log_name);
// The process's writer, created on first use from the switch and folders.
const LogWriter& ProcessLogWriter();

template <typename... Args>
void WriteLog(int level, std::u16string_view function, unsigned long line, std::u16string_view format,
              const Args&... args) {
  ProcessLogWriter().Print(level, function, line, format, args...);
}

// "Class::Method" from the compiler's __PRETTY_FUNCTION__ text: return type
// and parameters are dropped ("void A::B::f(int) const" -> "A::B::f"; inside
// a lambda the enclosing function's name).
std::u16string LogFunctionText(const char* pretty_function);

// Logs with the calling function's name and line:
//   VQ_LOG(kLogError, u"InitKrLogic failed with error code %d", code);
#define VQ_LOG(level, ...)                                                            \
  do {                                                                                \
    if (ProcessLogWriter().WillWrite(level))                                          \
      WriteLog((level), LogFunctionText(__PRETTY_FUNCTION__), __LINE__, __VA_ARGS__); \
  } while (0)
