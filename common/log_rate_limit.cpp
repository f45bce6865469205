#include "common/log_rate_limit.h"

#include "common/log_writer.h"

LogRateLimit::LogRateLimit(std::u16string_view what, uint64_t max_lines) : what_(what), max_lines_(max_lines) {}

LogRateLimit::~LogRateLimit() {
  const uint64_t not_written = NotWritten();
  if (not_written != 0)
    WriteLog(kLogError, u"LogRateLimit", __LINE__, u"%I64u lines of %s were not written", not_written, what_);
}

bool LogRateLimit::Allow() {
  const uint64_t index = asked_.fetch_add(1, std::memory_order_relaxed);
  if (index < max_lines_)
    return true;
  if (index == max_lines_)
    WriteLog(kLogError, u"LogRateLimit", __LINE__, u"Further lines of %s are not written", what_);
  return false;
}

uint64_t LogRateLimit::NotWritten() const {
  const uint64_t asked = asked_.load(std::memory_order_relaxed);
  return asked > max_lines_ ? asked - max_lines_ : 0;
}
