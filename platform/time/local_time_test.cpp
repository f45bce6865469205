#include "platform/time/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace vq::platform {
namespace {

TEST(LocalUtcOffset, FollowsTheZoneAcrossItsChanges) {
  // A zone given by rule, so no zone data is needed.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  struct Case {
    const char* name;
    int64_t unix_seconds;
    int64_t offset;
  } cases[] = {
      {"winter", 1704067200, 3600},                      // 2024-01-01 00:00 UTC
      {"last second of winter time", 1711846799, 3600},  // 2024-03-31 00:59:59 UTC
      {"summer", 1711846800, 7200},
      {"before 1970", -86400 * 10, 3600},  // 1969-12-22
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<int64_t> offset = local_utc_offset(c.unix_seconds);
    ASSERT_TRUE(offset.has_value());
    EXPECT_EQ(*offset, c.offset);
  }
  unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace vq::platform
