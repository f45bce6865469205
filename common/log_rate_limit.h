// LogRateLimit: caps the log lines that one kind of outside input can cause
// (a peer's malformed frames, a page's refused calls), so nothing a peer or a
// page sends can grow a log file without bound, yet the first lines of each
// burst and the size of what was held back still reach the log.
//
// At most `lines` lines are admitted per `period`; the rest are counted. The
// first line admitted after some were held back carries their count, to be
// written once before it (VQ_LOG_LIMITED does both). One limiter per kind
// of line, usually a function-local static. Any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include "common/log_writer.h"

class LogRateLimit {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // As many lines as the window refusals log, per hour: a flood leaves a few
  // hundred kilobytes a day.
  static constexpr size_t kDefaultLines = 256;
  static constexpr std::chrono::seconds kDefaultPeriod{3600};

  explicit LogRateLimit(size_t lines = kDefaultLines, std::chrono::seconds period = kDefaultPeriod, Clock clock = {});

  struct Admission {
    bool write = false;      // the line may be written
    uint64_t held_back = 0;  // lines held back before it, to be told first
  };
  Admission Admit();

 private:
  const size_t lines_;
  const std::chrono::seconds period_;
  const Clock clock_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point period_start_;
  bool started_ = false;
  size_t written_ = 0;
  uint64_t held_back_ = 0;
};

// WriteLog under a limiter, for lines that name their function themselves.
template <typename... Args>
void WriteLogLimited(LogRateLimit& limit, int level, std::u16string_view function, unsigned long line,
                     std::u16string_view format, const Args&... args) {
  if (!ProcessLogWriter().WillWrite(level))
    return;
  const LogRateLimit::Admission admission = limit.Admit();
  if (admission.held_back != 0)
    WriteLog(level, function, line, u"%I64u lines like the next one were not written", admission.held_back);
  if (admission.write)
    WriteLog(level, function, line, format, args...);
}

// VQ_LOG under a limiter:
//   static LogRateLimit refusals;
//   VQ_LOG_LIMITED(refusals, kLogWarn, u"refused %s", name);
#define VQ_LOG_LIMITED(limit, level, ...) \
  WriteLogLimited((limit), (level), LogFunctionText(__PRETTY_FUNCTION__), __LINE__, __VA_ARGS__)
