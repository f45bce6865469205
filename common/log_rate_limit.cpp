#include "common/log_rate_limit.h"

LogRateLimit::LogRateLimit(size_t lines, std::chrono::seconds period, Clock clock)
    : lines_(lines), period_(period), clock_(clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now)) {}

LogRateLimit::Admission LogRateLimit::Admit() {
  const auto now = clock_();
  std::lock_guard lock(mutex_);
  if (!started_ || now - period_start_ >= period_) {
    started_ = true;
    period_start_ = now;
    written_ = 0;
  }
  Admission admission;
  if (written_ >= lines_) {
    ++held_back_;
    return admission;
  }
  ++written_;
  admission.write = true;
  admission.held_back = held_back_;
  held_back_ = 0;
  return admission;
}
