// Time in YY::Base. Durations are signed 64-bit counts of 100 ns; points in
// time are performance-counter values of the process clock
// (platform/clock/clock.h, which a test may replace with a ManualClock).
//
// Conversions multiply before they divide in 128 bits and round to nearest
// (half up), so no duration can wrap: a result that does not fit in 64 bits
// saturates (to INT64_MAX, or -INT64_MAX for negative values). "Wait for
// ever" durations such as INT64_MAX therefore stay far in the future instead
// of becoming short waits.
#pragma once

#include <cstdint>

namespace YY::Base::Threading {

inline constexpr int64_t k100nsPerSecond = 10'000'000;
inline constexpr int64_t k100nsPerMillisecond = 10'000;

int64_t QueryPerformanceCounter();
// Read once and kept for the process.
int64_t QueryPerformanceFrequency();

// now + duration x frequency / 10 000 000, saturating.
int64_t AddDuration(int64_t point, int64_t duration);
// (b - a) x 10 000 000 / frequency, saturating.
int64_t DurationBetween(int64_t a, int64_t b);
// A point in whole milliseconds (ticks / (frequency / 1000)), and back.
int64_t PointToMilliseconds(int64_t point);
int64_t MillisecondsToPoint(int64_t ms);
// A point as a time of the process clock (nanoseconds), saturating.
int64_t PointToClockNanoseconds(int64_t point);
// The deadline of a wait of `timeout`: 0 (poll once) for a time-out not
// above 0, -1 (none) for one of 0x270FFFFFD8F0 or more (about 49.7 days, the
// longest wait a 32-bit millisecond count expresses), else now + timeout.
int64_t DeadlineAfter(int64_t timeout);

}  // namespace YY::Base::Threading
