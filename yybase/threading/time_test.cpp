#include "yybase/threading/time.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/clock/scoped_manual_clock.h"

namespace YY::Base::Threading {
namespace {

class TimeTest : public ::testing::Test {
 protected:
  vq::platform::ScopedManualClock clock_{vq::platform::Nanos{5'000'000'000}};
};

TEST_F(TimeTest, DurationsConvertWithoutWrapping) {
  const int64_t now = QueryPerformanceCounter();
  struct Case {
    const char* name;
    int64_t duration;
    int64_t expected;
  } cases[] = {
      {"one 100-ns unit", 1, now + 100},
      {"one millisecond", 10'000, now + 1'000'000},
      {"seventy minutes", 70LL * 60 * 10'000'000, now + 70LL * 60 * 1'000'000'000},
      {"fifteen minutes and more would wrap a 64-bit product", 100'000'000'000, now + 10'000'000'000'000},
      {"for ever saturates", INT64_MAX, INT64_MAX},
      {"huge negative saturates", -INT64_MAX, -INT64_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AddDuration(now, c.duration), c.expected);
  }
}

TEST_F(TimeTest, DifferencesRoundHalfUpWithoutWrapping) {
  struct Case {
    const char* name;
    int64_t a;
    int64_t b;
    int64_t expected;
  } cases[] = {
      {"49 ns rounds down", 0, 49, 0},
      {"50 ns rounds up", 0, 50, 1},
      {"-50 ns rounds up to 0", 50, 0, 0},
      {"-51 ns", 51, 0, -1},
      {"one second", 0, 1'000'000'000, 10'000'000},
      {"the whole range, computed in 128 bits", -INT64_MAX, INT64_MAX, 184467440737095516},
      {"and backwards", INT64_MAX, -INT64_MAX, -184467440737095516},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DurationBetween(c.a, c.b), c.expected);
  }
}

TEST_F(TimeTest, WaitDeadlines) {
  const int64_t now = QueryPerformanceCounter();
  EXPECT_EQ(DeadlineAfter(0), 0) << "poll once";
  EXPECT_EQ(DeadlineAfter(-5), 0);
  EXPECT_EQ(DeadlineAfter(0x270FFFFFD8F0), -1) << "no deadline";
  EXPECT_EQ(DeadlineAfter(INT64_MAX), -1);
  EXPECT_EQ(DeadlineAfter(0x270FFFFFD8EF), now + 0x270FFFFFD8EFLL * 100);
  EXPECT_EQ(PointToMilliseconds(now), 5'000);
  EXPECT_EQ(MillisecondsToPoint(5'001), 5'001'000'000);
}

}  // namespace
}  // namespace YY::Base::Threading
