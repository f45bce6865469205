// The work of the upload thread, one round per wake-up: the event taken
// from the queue (if any) is sent; a failed one is stored in the local cache
// and kept for up to three retries, the first no sooner than 5 minutes after
// the first attempt, then 10 and 15 minutes after the one before; and at
// most once per calendar day, once the clock has passed 30 minutes, the
// local cache is sent again.
//
// UploadLoop holds no thread: the logger's thread calls Round after each
// wake-up (an event, or its 5-minute time-out), and tests call it by hand.
// Retry times are milliseconds of the process clock (platform/clock), so a
// manual clock moves them; calendar days come from the wall clock function.
// Not thread-safe: one caller at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "telemetry/local_cache.h"

namespace vq::telemetry {

struct RetryEntry {
  uint64_t last_attempt_ms = 0;
  std::u16string event;
  int attempts = 1;
  std::u16string cache_name;  // empty when the event was not cached
};

class UploadLoop {
 public:
  static constexpr size_t kMaxRetries = 100;
  static constexpr int kMaxAttempts = 3;
  static constexpr uint64_t kRetryStepMs = 300000;
  static constexpr uint64_t kCacheCheckMs = 1800000;
  static constexpr std::chrono::milliseconds kWakeInterval{300000};

  using SendFn = std::function<bool(std::u16string_view)>;
  using WallClockFn = std::function<int64_t()>;

  UploadLoop(SendFn send, LocalCache& cache, const std::atomic<bool>& quit, WallClockFn wall_seconds);

  // One round: `event` is what the wake-up took from the queue.
  void Round(std::optional<std::u16string> event);

  const std::deque<RetryEntry>& retries() const { return retries_; }

 private:
  void SendNew(const std::u16string& event, uint64_t now);
  void RetryPass(uint64_t now);
  void CacheCheck(uint64_t now);

  SendFn send_;
  LocalCache& cache_;
  const std::atomic<bool>& quit_;
  WallClockFn wall_seconds_;
  std::deque<RetryEntry> retries_;
  uint64_t last_cache_check_ms_ = 0;
  int64_t last_cache_pass_ = 0;
};

// Milliseconds of the process clock.
uint64_t ProcessClockMs();

}  // namespace vq::telemetry
