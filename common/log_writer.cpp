#include "common/log_writer.h"

#include <ctime>
#include <memory>
#include <mutex>

#include "platform/folders/folders.h"
#include "platform/logfile/log_file.h"
#include "platform/text/utf.h"

using vq::text::wformat;

namespace {

const char16_t* LevelWord(int level) {
  switch (level) {
    case kLogError: return u"err:";
    case kLogFixme: return u"fixme:";
    case kLogWarn: return u"warn:";
    default: return u"trace:";
  }
}

LogTime LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::mutex g_process_lock;

// Never destroyed, like the writer: a thread that logs for the first time
// during static destruction still reads a live name.
std::u16string& ProcessLogName() {
  static auto* name = new std::u16string(kMainLogName);
  return *name;
}

}  // namespace

LogWriter::LogWriter(uint32_t log_switch, std::string folder, std::string log_file, Clock clock,
                     DebugOutput debug_output)
    : switch_(log_switch),
      folder_(std::move(folder)),
      file_(std::move(log_file)),
      clock_(clock ? std::move(clock) : Clock(LocalNow)),
      debug_output_(debug_output ? std::move(debug_output) : DebugOutput(vq::platform::write_debug_output)) {}

std::u16string LogWriter::FormatLine(const LogTime& time, std::u16string_view function, unsigned long line, int level,
                                     std::u16string_view message) {
  return wformat(u"%d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day, time.hour, time.minute, time.second) +
         u" " + wformat(u"(%s:%lu)", function, line) + u" " + LevelWord(level) + u" " + std::u16string(message) +
         u"\r\n";
}

void LogWriter::Write(int level, std::u16string_view function, unsigned long line, std::u16string_view format,
                      std::span<const vq::text::FormatArg> args) const {
  if (!WillWrite(level))
    return;
  const std::u16string text = FormatLine(clock_(), function, line, level, vq::text::format_args(format, args));
  if (switch_ & 1)
    debug_output_(text);
  if ((switch_ & 2) || level == kLogError) {
    if (!folder_.empty() && !file_.empty() && vq::platform::ensure_private_folder(folder_))
      (void)vq::platform::append_log_line(file_, text);  // a line that cannot be written is dropped
  }
}

uint32_t LogWriter::ReadSwitch(const vq::platform::SettingsStore& store, std::u16string_view log_name) {
  uint32_t value = 0;
  std::u16string key = std::u16string(kLogGuidFolder) + u"\\" + std::u16string(log_name);
  if (store.get_dword(key, u"type", &value) != vq::platform::SettingsStatus::Ok)
    return 0;
  return value;
}

std::string LogWriter::LogFolder() {
  std::string temp = vq::platform::private_temp_folder();
  return temp.empty() ? std::string() : vq::platform::join_path(temp, vq::text::to_utf8(kLogGuidFolder));
}

void SetProcessLogName(std::u16string_view log_name) {
  std::lock_guard lock(g_process_lock);
  ProcessLogName() = log_name;
}

const LogWriter& ProcessLogWriter() {
  static const LogWriter* writer = [] {
    std::u16string name;
    {
      std::lock_guard lock(g_process_lock);
      name = ProcessLogName();
    }
    std::string folder = LogWriter::LogFolder();
    std::string file =
        folder.empty() ? std::string() : vq::platform::join_path(folder, vq::text::to_utf8(name) + ".log");
    // Lives for the whole process: threads may log during static destruction.
    return new LogWriter(LogWriter::ReadSwitch(vq::platform::SettingsStore::current_user(), name), folder, file);
  }();
  return *writer;
}

std::u16string LogFunctionText(const char* pretty_function) {
  std::string_view text(pretty_function ? pretty_function : "");
  int depth = 0;
  size_t start = 0, end = text.size();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '<') {
      ++depth;
    } else if (c == '>') {
      depth = depth > 0 ? depth - 1 : 0;
    } else if (depth == 0 && c == ' ') {
      start = i + 1;  // what came before was the return type
    } else if (depth == 0 && c == '(') {
      end = i;
      if (text.substr(0, i).ends_with("operator") && text.substr(i, 2) == "()")
        end = i + 2;
      break;
    }
  }
  if (start > end)
    start = 0;
  return vq::text::widen_ascii(text.substr(start, end - start));
}
