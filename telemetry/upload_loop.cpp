#include "telemetry/upload_loop.h"

#include "platform/clock/clock.h"

namespace vq::telemetry {

uint64_t ProcessClockMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(platform::current_clock().now()).count());
}

UploadLoop::UploadLoop(SendFn send, LocalCache& cache, const std::atomic<bool>& quit, WallClockFn wall_seconds)
    : send_(std::move(send)), cache_(cache), quit_(quit), wall_seconds_(std::move(wall_seconds)) {}

void UploadLoop::Round(std::optional<std::u16string> event) {
  const uint64_t now = ProcessClockMs();
  if (event)
    SendNew(*event, now);
  RetryPass(now);
  CacheCheck(now);
}

void UploadLoop::SendNew(const std::u16string& event, uint64_t now) {
  if (send_(event))
    return;
  // An attempt cut short by a stop was not delivered either: the cache
  // keeps it for another day.
  std::u16string name = cache_.Save(event, wall_seconds_());
  if (!quit_.load() && retries_.size() < kMaxRetries)
    retries_.push_back({now, event, 1, std::move(name)});
}

void UploadLoop::RetryPass(uint64_t now) {
  for (auto it = retries_.begin(); it != retries_.end() && !quit_.load();) {
    if (now <= it->last_attempt_ms + static_cast<uint64_t>(it->attempts) * kRetryStepMs) {
      ++it;
      continue;
    }
    if (send_(it->event)) {
      cache_.Delete(it->cache_name);
      it = retries_.erase(it);
    } else if (quit_.load()) {
      break;
    } else if (it->attempts < kMaxAttempts) {
      it->last_attempt_ms = now;
      ++it->attempts;
      ++it;
    } else {
      it = retries_.erase(it);
    }
  }
}

void UploadLoop::CacheCheck(uint64_t now) {
  if (quit_.load() || now <= last_cache_check_ms_ + kCacheCheckMs)
    return;
  last_cache_check_ms_ = now;
  const int64_t wall = wall_seconds_();
  if (LocalDateName(wall) == LocalDateName(last_cache_pass_))
    return;
  last_cache_pass_ = wall;
  cache_.Resend(wall, [this](std::u16string_view event) { return !quit_.load() && send_(event); });
}

}  // namespace vq::telemetry
