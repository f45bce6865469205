#include "mainapp/windows/filter_ranges.h"

namespace {

// `day` counted from the first of `base`'s month (0 or less: back into
// earlier months; mktime normalises it), at h:m:s local time.
std::optional<int64_t> LocalSeconds(const std::tm& base, int year, int month, int day, int h, int m, int s) {
  std::tm when = base;
  when.tm_year = year;
  when.tm_mon = month;
  when.tm_mday = day;
  when.tm_hour = h;
  when.tm_min = m;
  when.tm_sec = s;
  when.tm_isdst = -1;  // the conversion decides
  const std::time_t seconds = std::mktime(&when);
  if (seconds == static_cast<std::time_t>(-1))
    return std::nullopt;
  return static_cast<int64_t>(seconds);
}

// From `from_day` 00:00:00 to `to_day` 23:59:59 of today's month.
std::optional<TimeRange> Days(const std::tm& today, int from_day, int to_day) {
  const auto from = LocalSeconds(today, today.tm_year, today.tm_mon, from_day, 0, 0, 0);
  const auto to = LocalSeconds(today, today.tm_year, today.tm_mon, to_day, 23, 59, 59);
  if (!from || !to)
    return std::nullopt;
  return TimeRange{*from, *to, true};
}

}  // namespace

std::optional<TimeRange> LocalTimeRange(TimeChoice choice, std::time_t now) {
  if (choice == TimeChoice::kAll)
    return TimeRange{};
  std::tm today{};
  if (localtime_r(&now, &today) == nullptr)
    return std::nullopt;
  const int day = today.tm_mday;
  switch (choice) {
    case TimeChoice::kToday: return Days(today, day, day);
    case TimeChoice::kYesterday: return Days(today, day - 1, day - 1);
    case TimeChoice::kLastSeven: return Days(today, day - 7, day);
    case TimeChoice::kLastThirty: return Days(today, day - 30, day);
    case TimeChoice::kLastYear: {
      const auto from = LocalSeconds(today, today.tm_year - 1, 0, 1, 0, 0, 0);
      const auto to = LocalSeconds(today, today.tm_year - 1, 11, 31, 23, 59, 59);
      if (!from || !to)
        return std::nullopt;
      return TimeRange{*from, *to, true};
    }
    case TimeChoice::kAll: break;
  }
  return TimeRange{};
}

SizeRange SizeChoiceRange(SizeChoice choice) {
  constexpr uint64_t kMb = uint64_t{1024} * 1024;
  switch (choice) {
    case SizeChoice::kLessMb: return {0, kMb - 1, true};
    case SizeChoice::kLessBigMb: return {kMb, 100 * kMb - 1, true};
    case SizeChoice::kLessGb: return {100 * kMb, 1024 * kMb - 1, true};
    case SizeChoice::kMoreGb: return {1024 * kMb, UINT64_MAX, true};
    case SizeChoice::kAll: break;
  }
  return {};
}
