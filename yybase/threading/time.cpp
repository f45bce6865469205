#include "yybase/threading/time.h"

#include <climits>

#include "platform/clock/clock.h"

namespace YY::Base::Threading {
namespace {

using Wide = __int128;

int64_t saturate(Wide v) {
  if (v > INT64_MAX)
    return INT64_MAX;
  if (v < -INT64_MAX)
    return -INT64_MAX;
  return static_cast<int64_t>(v);
}

// a x b / d rounded to nearest, halves up (towards +infinity).
Wide mul_div_round(Wide a, Wide b, Wide d) {
  const Wide n = a * b * 2 + d;
  const Wide q = n / (2 * d);
  // Floor division for negative numerators.
  return (n % (2 * d) != 0 && n < 0) ? q - 1 : q;
}

}  // namespace

int64_t QueryPerformanceCounter() { return vq::platform::query_performance_counter(); }

int64_t QueryPerformanceFrequency() {
  static const int64_t frequency = vq::platform::query_performance_frequency();
  return frequency;
}

int64_t AddDuration(int64_t point, int64_t duration) {
  const Wide ticks = mul_div_round(duration, QueryPerformanceFrequency(), k100nsPerSecond);
  return saturate(Wide(point) + ticks);
}

int64_t DurationBetween(int64_t a, int64_t b) {
  return saturate(mul_div_round(Wide(b) - a, k100nsPerSecond, QueryPerformanceFrequency()));
}

int64_t PointToMilliseconds(int64_t point) {
  const int64_t per_ms = QueryPerformanceFrequency() / 1000;
  return point / per_ms;
}

int64_t MillisecondsToPoint(int64_t ms) {
  const int64_t per_ms = QueryPerformanceFrequency() / 1000;
  return saturate(Wide(ms) * per_ms);
}

int64_t PointToClockNanoseconds(int64_t point) {
  return saturate(mul_div_round(point, 1'000'000'000, QueryPerformanceFrequency()));
}

int64_t DeadlineAfter(int64_t timeout) {
  if (timeout <= 0)
    return 0;
  if (timeout >= 0x270FFFFFD8F0)
    return -1;
  return AddDuration(QueryPerformanceCounter(), timeout);
}

}  // namespace YY::Base::Threading
