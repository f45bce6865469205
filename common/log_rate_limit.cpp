#include "common/log_rate_limit.h"

#include <utility>
#include <vector>

#include "common/log_writer.h"
#include "platform/clock/clock.h"

namespace {

// The live limiters. Function-local, so it is built before the first
// limiter and outlives static ones.
struct Registry {
  std::mutex mu;
  LogRateLimit* first = nullptr;
};

Registry& LiveLimiters() {
  static Registry registry;
  return registry;
}

std::chrono::nanoseconds Now() { return vq::platform::current_clock().now(); }

void WriteTotal(std::u16string_view what, uint64_t not_written) {
  WriteLog(kLogError, u"LogRateLimit", __LINE__, u"%I64u lines of %s were not written", not_written, what);
}

}  // namespace

LogRateLimit::LogRateLimit(std::u16string_view what, uint64_t max_lines, std::chrono::nanoseconds period)
    : what_(what), max_lines_(max_lines), period_(period), period_start_(Now()) {
  Registry& registry = LiveLimiters();
  std::lock_guard lock(registry.mu);
  next_ = registry.first;
  if (next_ != nullptr)
    next_->previous_ = this;
  registry.first = this;
}

LogRateLimit::~LogRateLimit() {
  {
    Registry& registry = LiveLimiters();
    std::lock_guard lock(registry.mu);
    if (previous_ != nullptr)
      previous_->next_ = next_;
    else
      registry.first = next_;
    if (next_ != nullptr)
      next_->previous_ = previous_;
  }
  std::optional<uint64_t> total;
  {
    std::lock_guard lock(mu_);
    total = TakeTotalLocked();
  }
  if (total)
    WriteTotal(what_, *total);
}

bool LogRateLimit::Allow() {
  std::optional<uint64_t> ended_total;
  bool allowed = false;
  bool cap_reached = false;
  {
    std::lock_guard lock(mu_);
    // Read under the lock: a time read before it can be older than the
    // period another thread started meanwhile, which would look like a
    // clock gone back and start one more period.
    ended_total = EndPeriodIfOverLocked(Now());
    const uint64_t index = asked_in_period_++;
    allowed = index < max_lines_;
    cap_reached = index == max_lines_;
    if (!allowed)
      ++not_written_;
  }
  if (ended_total)
    WriteTotal(what_, *ended_total);
  if (cap_reached)
    WriteLog(kLogError, u"LogRateLimit", __LINE__, u"Further lines of %s are not written", what_);
  return allowed;
}

uint64_t LogRateLimit::NotWritten() const {
  std::lock_guard lock(mu_);
  return not_written_;
}

void LogRateLimit::WriteAllTotals() {
  struct Pending {
    std::u16string what;
    uint64_t not_written;
  };
  std::vector<Pending> pending;
  {
    Registry& registry = LiveLimiters();
    std::lock_guard registry_lock(registry.mu);
    for (LogRateLimit* limit = registry.first; limit != nullptr; limit = limit->next_) {
      std::lock_guard lock(limit->mu_);
      if (const std::optional<uint64_t> total = limit->TakeTotalLocked())
        pending.push_back({limit->what_, *total});
    }
  }
  // Written outside the locks: a limiter may end meanwhile, its text is ours.
  for (const Pending& p : pending)
    WriteTotal(p.what, p.not_written);
}

std::optional<uint64_t> LogRateLimit::EndPeriodIfOverLocked(std::chrono::nanoseconds now) {
  // A clock that went back (another clock installed) ends the period too.
  if (now >= period_start_ && now - period_start_ < period_)
    return std::nullopt;
  period_start_ = now;
  asked_in_period_ = 0;
  return TakeTotalLocked();
}

std::optional<uint64_t> LogRateLimit::TakeTotalLocked() {
  if (not_written_ == 0)
    return std::nullopt;
  return std::exchange(not_written_, 0);
}
