// The filter pop-ups' time ranges on fixed clocks in several time zones,
// read back as local calendar times, and the size rows' bounds.
#include "mainapp/windows/filter_ranges.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <ctime>
#include <string>

namespace {

// A UTC wall time as seconds since 1970.
std::time_t Utc(int year, int month, int day, int hour) {
  std::tm when{};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  return timegm(&when);
}

std::string Local(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm when{};
  localtime_r(&t, &when);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &when);
  return text;
}

class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = getenv("TZ"))
      old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (old_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", old_.c_str(), 1);
    tzset();
  }

 private:
  std::string old_;
};

TEST(FilterRanges, TimeChoicesCoverWholeLocalDays) {
  struct Case {
    const char* what;
    const char* zone;
    std::time_t now;
    TimeChoice choice;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {"today", "UTC", Utc(2026, 8, 3, 10), TimeChoice::kToday, "2026-08-03 00:00:00", "2026-08-03 23:59:59"},
      {"yesterday", "UTC", Utc(2026, 8, 3, 10), TimeChoice::kYesterday, "2026-08-02 00:00:00", "2026-08-02 23:59:59"},
      {"yesterday on 1 January", "UTC", Utc(2026, 1, 1, 0), TimeChoice::kYesterday, "2025-12-31 00:00:00",
       "2025-12-31 23:59:59"},
      {"7 days after a 31-day month", "UTC", Utc(2026, 8, 3, 10), TimeChoice::kLastSeven, "2026-07-27 00:00:00",
       "2026-08-03 23:59:59"},
      {"7 days after a 30-day month", "UTC", Utc(2026, 7, 3, 10), TimeChoice::kLastSeven, "2026-06-26 00:00:00",
       "2026-07-03 23:59:59"},
      {"7 days on 3 March", "UTC", Utc(2026, 3, 3, 10), TimeChoice::kLastSeven, "2026-02-24 00:00:00",
       "2026-03-03 23:59:59"},
      {"7 days on 3 March of a leap year", "UTC", Utc(2028, 3, 3, 10), TimeChoice::kLastSeven, "2028-02-25 00:00:00",
       "2028-03-03 23:59:59"},
      {"30 days", "UTC", Utc(2026, 8, 3, 10), TimeChoice::kLastThirty, "2026-07-04 00:00:00", "2026-08-03 23:59:59"},
      {"last year", "UTC", Utc(2026, 8, 3, 10), TimeChoice::kLastYear, "2025-01-01 00:00:00", "2025-12-31 23:59:59"},
      // Berlin went to summer time on 29 March 2026: the range still starts
      // at local midnight, an hour shorter.
      {"7 days over a clock change", "Europe/Berlin", Utc(2026, 4, 1, 10), TimeChoice::kLastSeven,
       "2026-03-25 00:00:00", "2026-04-01 23:59:59"},
      {"the day of the change", "Europe/Berlin", Utc(2026, 3, 29, 10), TimeChoice::kToday, "2026-03-29 00:00:00",
       "2026-03-29 23:59:59"},
      // 23:30 UTC is already the next day in Shanghai.
      {"today east of UTC", "Asia/Shanghai", Utc(2026, 8, 3, 23), TimeChoice::kToday, "2026-08-04 00:00:00",
       "2026-08-04 23:59:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZoneScope zone(c.zone);
    const std::optional<TimeRange> range = LocalTimeRange(c.choice, c.now);
    ASSERT_TRUE(range.has_value());
    EXPECT_TRUE(range->on);
    EXPECT_EQ(Local(range->from), c.from);
    EXPECT_EQ(Local(range->to), c.to);
  }
  ZoneScope berlin("Europe/Berlin");
  const std::optional<TimeRange> change = LocalTimeRange(TimeChoice::kToday, Utc(2026, 3, 29, 10));
  ASSERT_TRUE(change.has_value());
  EXPECT_EQ(change->to - change->from, 23 * 3600 - 1) << "the day of the change has 23 hours";
}

TEST(FilterRanges, AllTimeIsOffAndAFailedConversionGivesNothing) {
  ZoneScope zone("UTC");
  const std::optional<TimeRange> all = LocalTimeRange(TimeChoice::kAll, Utc(2026, 8, 3, 10));
  ASSERT_TRUE(all.has_value());
  EXPECT_FALSE(all->on);
  EXPECT_EQ(all->from, 0);
  EXPECT_EQ(all->to, 0);
  // A clock beyond what the calendar conversion can hold.
  EXPECT_FALSE(LocalTimeRange(TimeChoice::kToday, INT64_MAX).has_value());
}

TEST(FilterRanges, SizeRowsMeetWithoutGapsAndTheLastHasNoUpperEnd) {
  struct Case {
    SizeChoice choice;
    uint64_t minimum;
    uint64_t maximum;
    bool on;
  };
  for (const Case& c :
       {Case{SizeChoice::kAll, 0, 0, false}, Case{SizeChoice::kLessMb, 0, 0xFFFFF, true},
        Case{SizeChoice::kLessBigMb, 0x100000, 0x63FFFFF, true}, Case{SizeChoice::kLessGb, 0x6400000, 0x3FFFFFFF, true},
        Case{SizeChoice::kMoreGb, 0x40000000, UINT64_MAX, true}}) {
    SCOPED_TRACE(static_cast<int>(c.choice));
    const SizeRange range = SizeChoiceRange(c.choice);
    EXPECT_EQ(range.minimum, c.minimum);
    EXPECT_EQ(range.maximum, c.maximum);
    EXPECT_EQ(range.on, c.on);
  }
}

}  // namespace
