// LogRateLimit: a cap on the log lines that input from outside the process
// can cause (a peer's malformed frames, a page's calls), so nothing a peer
// sends can grow a log file without bound. Each source of such lines holds
// one limiter and asks it before each line:
//
//   if (refusals_.Allow())
//     WriteLog(kLogError, ..., u"Pipe handle message failed ...");
//
// The cap holds for one period (an hour unless the source says otherwise):
// the first max_lines lines of a period pass; at the cap the limiter writes
// one line saying that further lines of its kind are not written, and from
// then on only counts them. A new period starts at the first line asked for
// after the last one ended, so a later, real error of a kind that met a
// burst is written again. The count of lines not written in a period is
// written once, in one line: when the next line of the kind is asked for
// after the period ended, when WriteAllTotals runs or when the limiter ends
// (WriteLog's writer outlives every object, so this holds for static ones
// too), whichever comes first.
//
// Periods are measured on the process clock (platform/clock/clock.h), so a
// test that installs a ManualClock moves them by hand.
//
// Any thread may call Allow, NotWritten and WriteAllTotals; each limiter's
// state is under its own lock, and its lines are written outside it.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class LogRateLimit {
 public:
  // As many lines as the refusals of other processes' window messages: enough
  // to show what a peer did, a few tens of kilobytes of log.
  static constexpr uint64_t kDefaultMaxLines = 256;
  // Long enough that a flood costs at most a few tens of kilobytes of log an
  // hour, short enough that a later error of the kind is seen the same day.
  static constexpr std::chrono::nanoseconds kDefaultPeriod = std::chrono::hours(1);

  // `what` names the lines in the limiter's own two lines ("malformed pipe
  // messages").
  explicit LogRateLimit(std::u16string_view what, uint64_t max_lines = kDefaultMaxLines,
                        std::chrono::nanoseconds period = kDefaultPeriod);
  ~LogRateLimit();
  LogRateLimit(const LogRateLimit&) = delete;
  LogRateLimit& operator=(const LogRateLimit&) = delete;

  // Whether the caller may write its line now; counted either way.
  bool Allow();
  // Lines refused and not yet reported in a total line.
  uint64_t NotWritten() const;

  // Writes the total of lines not written of every live limiter that has
  // one pending. For a process about to end without running destructors
  // (exit_process_now): call it right before.
  static void WriteAllTotals();

 private:
  // Under mu_: ends the period if `now` lies past it and returns the total
  // to write for it, if any.
  std::optional<uint64_t> EndPeriodIfOverLocked(std::chrono::nanoseconds now);
  // Under mu_: the pending total, reported from now on.
  std::optional<uint64_t> TakeTotalLocked();

  const std::u16string what_;
  const uint64_t max_lines_;
  const std::chrono::nanoseconds period_;

  mutable std::mutex mu_;
  std::chrono::nanoseconds period_start_;  // under mu_
  uint64_t asked_in_period_ = 0;           // under mu_
  uint64_t not_written_ = 0;               // under mu_; not yet in a total line

  // The live limiters, for WriteAllTotals; under the registry's lock.
  LogRateLimit* previous_ = nullptr;
  LogRateLimit* next_ = nullptr;
};
