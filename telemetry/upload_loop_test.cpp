#include "telemetry/upload_loop.h"

#include <gtest/gtest.h>

#include "platform/clock/scoped_manual_clock.h"
#include "telemetry/event_json.h"
#include "telemetry/telemetry_test_support.h"

namespace vq::telemetry {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;

constexpr int64_t kNoon = 1709812800;  // 2024-03-07 12:00 UTC

// A loop whose sends answer from `deliver` and are recorded; the process
// clock is manual, starting at 0.
class UploadLoopTest : public ::testing::Test {
 protected:
  UploadLoop MakeLoop() {
    return UploadLoop(
        [this](std::u16string_view event) {
          sent_.emplace_back(event);
          return deliver_(event);
        },
        cache_, quit_, [this] { return wall_; });
  }
  // Moves the process clock to `at` and runs a round without an event.
  void WakeAt(UploadLoop& loop, milliseconds at) {
    clock_.advance(at - std::chrono::duration_cast<milliseconds>(clock_.now()));
    loop.Round(std::nullopt);
  }
  std::vector<std::u16string> CacheNames() const { return env_.machine().value_names(kLocalCacheKey); }

  testing::TelemetryTestEnv env_;
  platform::ScopedManualClock clock_{platform::Nanos{0}};
  LocalCache cache_{env_.machine()};
  std::atomic<bool> quit_{false};
  // 0 keeps the daily cache pass out of the way: its first date is 1970-01-01.
  int64_t wall_ = 0;
  std::function<bool(std::u16string_view)> deliver_ = [](std::u16string_view) { return false; };
  std::vector<std::u16string> sent_;
};

TEST_F(UploadLoopTest, AFailedEventIsRetriedAfterFiveTenAndFifteenMinutes) {
  UploadLoop loop = MakeLoop();
  loop.Round(u"{\"e_id\":\"1\"}");
  struct Step {
    const char* name;
    milliseconds at;
    size_t sends;
  };
  const Step steps[] = {
      {"five minutes on the dot", minutes(5), 1},
      {"just after five minutes", minutes(5) + milliseconds(1), 2},
      {"ten minutes after that, on the dot", minutes(15) + milliseconds(1), 2},
      {"just after", minutes(15) + milliseconds(2), 3},
      {"fifteen minutes after that, on the dot", minutes(30) + milliseconds(2), 3},
      {"just after", minutes(30) + milliseconds(3), 4},
      {"an hour later", minutes(90), 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    WakeAt(loop, step.at);
    EXPECT_EQ(sent_.size(), step.sends);
  }
  EXPECT_TRUE(loop.retries().empty());
  // The cache still holds it for the daily pass.
  EXPECT_EQ(CacheNames(), (std::vector<std::u16string>{u"1970-01-01"}));
}

TEST_F(UploadLoopTest, ADeliveredRetryDeletesItsCachedCopy) {
  UploadLoop loop = MakeLoop();
  loop.Round(u"{\"e_id\":\"1\"}");
  ASSERT_EQ(loop.retries().size(), 1u);
  EXPECT_EQ(loop.retries()[0].cache_name, u"1970-01-01");
  EXPECT_EQ(CacheNames().size(), 1u);
  deliver_ = [](std::u16string_view) { return true; };
  WakeAt(loop, minutes(5) + milliseconds(1));
  EXPECT_EQ(sent_.size(), 2u);
  EXPECT_EQ(sent_[0], sent_[1]);
  EXPECT_TRUE(loop.retries().empty());
  EXPECT_TRUE(CacheNames().empty());
}

TEST_F(UploadLoopTest, AFullRetryListTakesNoMoreEvents) {
  UploadLoop loop = MakeLoop();
  for (size_t i = 0; i <= UploadLoop::kMaxRetries; ++i)
    loop.Round(u"{\"e_id\":\"" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + u"\"}");
  EXPECT_EQ(loop.retries().size(), UploadLoop::kMaxRetries);
  EXPECT_EQ(sent_.size(), UploadLoop::kMaxRetries + 1);
  WakeAt(loop, minutes(5) + milliseconds(1));
  EXPECT_EQ(sent_.size(), 2 * UploadLoop::kMaxRetries + 1);
}

TEST_F(UploadLoopTest, TheCacheIsSentAgainAfterHalfAnHourThenOncePerDay) {
  wall_ = kNoon;
  (void)env_.machine().set_string(kLocalCacheKey, u"2024-03-06", u"{\"e_id\":\"old\"}");
  UploadLoop loop = MakeLoop();
  struct Step {
    const char* name;
    milliseconds at;
    int64_t wall;
    size_t sends;
  };
  const Step steps[] = {
      {"ten minutes after boot", minutes(10), kNoon, 0},
      {"just after half an hour", minutes(30) + milliseconds(1), kNoon, 1},
      {"later the same day", minutes(61), kNoon + 3600, 1},
      {"the next day, too soon after the last check", minutes(80), kNoon + 86400, 1},
      {"the next day", minutes(100), kNoon + 86400, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    wall_ = step.wall;
    WakeAt(loop, step.at);
    ASSERT_EQ(sent_.size(), step.sends);
  }
  EXPECT_EQ((*ParseEvent(sent_[0]))["local_time_span"].asUInt(), 1u);
  EXPECT_EQ((*ParseEvent(sent_[1]))["local_time_span"].asUInt(), 2u);
}

TEST_F(UploadLoopTest, AStopEndsARetryPassAfterTheAttemptInFlight) {
  UploadLoop loop = MakeLoop();
  for (const char16_t* event : {u"{\"e_id\":\"1\"}", u"{\"e_id\":\"2\"}", u"{\"e_id\":\"3\"}"})
    loop.Round(event);
  deliver_ = [this](std::u16string_view) {
    quit_ = true;
    return false;
  };
  WakeAt(loop, minutes(5) + milliseconds(1));
  EXPECT_EQ(sent_.size(), 4u);
  ASSERT_EQ(loop.retries().size(), 3u);
  for (const RetryEntry& entry : loop.retries())
    EXPECT_EQ(entry.attempts, 1);
}

TEST_F(UploadLoopTest, AnEventCutShortByAStopIsCachedNotRetried) {
  UploadLoop loop = MakeLoop();
  deliver_ = [this](std::u16string_view) {
    quit_ = true;
    return false;
  };
  loop.Round(u"{\"e_id\":\"1\"}");
  EXPECT_TRUE(loop.retries().empty());
  EXPECT_EQ(CacheNames().size(), 1u);
}

}  // namespace
}  // namespace vq::telemetry
