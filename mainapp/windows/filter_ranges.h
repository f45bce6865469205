// The settings behind the time and size choices of the filter pop-ups.
// Time ranges are whole local calendar days, both ends included, computed
// with the daylight-saving flag left to the conversion, so a range across a
// clock change still starts at 00:00:00 and ends at 23:59:59 local time.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

enum class TimeChoice { kAll, kToday, kYesterday, kLastSeven, kLastThirty, kLastYear };
enum class SizeChoice { kAll, kLessMb, kLessBigMb, kLessGb, kMoreGb };

struct TimeRange {
  int64_t from = 0;  // seconds since 1970-01-01 UTC
  int64_t to = 0;
  bool on = false;
};
struct SizeRange {
  uint64_t minimum = 0;  // bytes
  uint64_t maximum = 0;
  bool on = false;
};

// The range of a choice at `now` in the process's time zone; "All Time" is
// off, 0 to 0. Nothing when the local-time conversion fails.
std::optional<TimeRange> LocalTimeRange(TimeChoice choice, std::time_t now);
SizeRange SizeChoiceRange(SizeChoice choice);
