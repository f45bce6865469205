#include "platform/time/local_time.h"

#include <climits>
#include <ctime>

namespace vq::platform {

namespace {

constexpr int64_t kQuarterHour = 900;

}  // namespace

std::optional<int64_t> local_utc_offset(int64_t unix_seconds) {
  thread_local int64_t cached_bucket = INT64_MIN;
  thread_local int64_t cached_offset = 0;
  int64_t bucket = unix_seconds >= 0 ? unix_seconds / kQuarterHour : (unix_seconds - (kQuarterHour - 1)) / kQuarterHour;
  if (bucket != cached_bucket) {
    time_t t = static_cast<time_t>(unix_seconds);
    struct tm local;
    if (!localtime_r(&t, &local))
      return std::nullopt;
    cached_offset = local.tm_gmtoff;
    cached_bucket = bucket;
  }
  return cached_offset;
}

}  // namespace vq::platform
