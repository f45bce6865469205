// LogRateLimit: a cap on the log lines that input from outside the process
// can cause (a peer's malformed frames, a page's calls), so nothing a peer
// sends can grow a log file without bound. Each source of such lines holds
// one limiter and asks it before each line:
//
//   if (refusals_.Allow())
//     WriteLog(kLogError, ..., u"Pipe handle message failed ...");
//
// The first max_lines lines pass; at the cap the limiter writes one line
// saying that further lines of its kind are not written, and from then on
// only counts them. The count of lines not written is written once, when
// the limiter ends (WriteLog's writer outlives every object, so this holds
// for static ones too).
//
// Any thread may call Allow; the count is one atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

class LogRateLimit {
 public:
  // As many lines as the refusals of other processes' window messages: enough
  // to show what a peer did, a few tens of kilobytes of log.
  static constexpr uint64_t kDefaultMaxLines = 256;

  // `what` names the lines in the limiter's own two lines ("malformed pipe
  // messages").
  explicit LogRateLimit(std::u16string_view what, uint64_t max_lines = kDefaultMaxLines);
  ~LogRateLimit();
  LogRateLimit(const LogRateLimit&) = delete;
  LogRateLimit& operator=(const LogRateLimit&) = delete;

  // Whether the caller may write its line now; counted either way.
  bool Allow();
  // Lines refused so far.
  uint64_t NotWritten() const;

 private:
  std::u16string what_;
  uint64_t max_lines_;
  std::atomic<uint64_t> asked_{0};
};
