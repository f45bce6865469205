#include "zuruva/core/timer_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/window/clock.h"
#include "platform/window/headless_desktop.h"

namespace zuruva {
namespace {

using std::chrono::milliseconds;

class TimerManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(timers().Start()); }
  void TearDown() override { timers().Stop(); }

  static TimerManager& timers() { return TimerManager::Get(); }
  static int64_t now_ms() { return vq::win::query_performance_counter() / 1000000; }

  // Moves the clock one millisecond at a time, letting the UI thread run
  // whatever the multimedia timer posted, as a running program would.
  void RunFor(int ms) {
    for (int i = 0; i < ms; ++i) {
      desk_.advance(milliseconds(1));
      desk_.pump_until_idle();
    }
  }
  // A timer that records the clock at each run.
  int Add(WeakBase& owner, int interval_ms, int repeat) {
    return timers().AddTimer(
        owner.GetWeakRef(), [this] { runs_.push_back(now_ms()); }, interval_ms, repeat);
  }

  vq::win::HeadlessDesktop desk_;
  std::vector<int64_t> runs_;
};

TEST_F(TimerManagerTest, RepeatCountsRunThatManyTimesEachAnIntervalAfterThePassBefore) {
  struct Case {
    const char* name;
    int repeat;
    size_t expected_runs;
  } cases[] = {{"repeat 1", 1, 1}, {"repeat 3", 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runs_.clear();
    WeakFinal owner;
    const int64_t start = now_ms();
    ASSERT_EQ(Add(owner, 100, c.repeat), 0);
    RunFor(1000);
    ASSERT_EQ(runs_.size(), c.expected_runs);
    // Passes come every 16 ms, so a run lands on the first pass at or after
    // its due time, and the next is due an interval after that pass.
    EXPECT_GE(runs_[0] - start, 100);
    EXPECT_LT(runs_[0] - start, 100 + 16);
    for (size_t i = 1; i < runs_.size(); ++i) {
      EXPECT_GE(runs_[i] - runs_[i - 1], 100);
      EXPECT_LT(runs_[i] - runs_[i - 1], 100 + 16);
    }
    EXPECT_EQ(timers().pending(), 0u);
    EXPECT_EQ(timers().timer_id(), 0u) << "the multimedia timer ends with the last entry";
  }
}

TEST_F(TimerManagerTest, ForeverRunsUntilTheOwnerIsGone) {
  auto owner = std::make_unique<WeakFinal>();
  ASSERT_EQ(Add(*owner, 50, -1), 0);
  RunFor(260);
  EXPECT_GE(runs_.size(), 4u);
  const size_t before = runs_.size();
  owner.reset();
  RunFor(200);
  EXPECT_EQ(runs_.size(), before);
  EXPECT_EQ(timers().pending(), 0u) << "dropped at its due time";
}

TEST_F(TimerManagerTest, AnOwnerGoneBeforeTheDueTimeNeverRuns) {
  WeakFinal owner;
  ASSERT_EQ(Add(owner, 100, 1), 0);
  owner.Reset();
  RunFor(90);
  EXPECT_EQ(timers().pending(), 1u) << "still queued before its due time";
  RunFor(40);
  EXPECT_TRUE(runs_.empty());
  EXPECT_EQ(timers().pending(), 0u);
}

TEST_F(TimerManagerTest, AFarTimerSleepsUntilTwoMillisecondsAfterItsDueTime) {
  WeakFinal owner;
  const int64_t start = now_ms();
  ASSERT_EQ(Add(owner, 5000, 1), 0);
  EXPECT_TRUE(timers().fast_armed());
  EXPECT_EQ(timers().armed_delay_ms(), 16u) << "fast right after AddTimer";
  RunFor(16);
  EXPECT_FALSE(timers().fast_armed());
  EXPECT_EQ(timers().armed_delay_ms(), 5000u - 16u + 2u) << "the first pass sleeps until just past the due time";
  RunFor(5000);
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0] - start, 5000 + 2);
}

TEST_F(TimerManagerTest, ANearTimerKeepsTheFastTimerAndAddingAgainRearmsIt) {
  WeakFinal owner;
  ASSERT_EQ(Add(owner, 500, 1), 0);
  RunFor(400);
  EXPECT_TRUE(timers().fast_armed());
  EXPECT_EQ(timers().armed_delay_ms(), 16u);
  RunFor(200);
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(timers().timer_id(), 0u);
  ASSERT_EQ(Add(owner, 500, 1), 0);
  EXPECT_NE(timers().timer_id(), 0u);
  EXPECT_EQ(timers().armed_delay_ms(), 16u);
}

TEST_F(TimerManagerTest, ACallbackMayAddATimerThatJoinsAtOnce) {
  WeakFinal owner;
  int inner_runs = 0;
  ASSERT_EQ(timers().AddTimer(
                owner.GetWeakRef(),
                [&] {
                  timers().AddTimer(
                      owner.GetWeakRef(), [&] { ++inner_runs; }, 20, 1);
                },
                20, 1),
            0);
  RunFor(100);
  EXPECT_EQ(inner_runs, 1);
}

TEST_F(TimerManagerTest, CallsThatCannotWorkAreRefused) {
  WeakFinal owner;
  EXPECT_EQ(timers().AddTimer(owner.GetWeakRef(), nullptr, 10, 1), -1);
  EXPECT_EQ(timers().AddTimer(
                owner.GetWeakRef(), [] {}, 0, 1),
            -1);
  timers().Stop();
  EXPECT_EQ(timers().AddTimer(
                owner.GetWeakRef(), [] {}, 10, 1),
            -1)
      << "not started";
}

}  // namespace
}  // namespace zuruva
