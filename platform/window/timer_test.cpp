#include <gtest/gtest.h>

#include <vector>

#include "platform/window/media_timer.h"
#include "platform/window/window_test_support.h"
#include "platform/window/window_timer.h"

namespace vq::win::testing {
namespace {

using TimerTest = DesktopTest;
using std::chrono::milliseconds;

std::vector<uintptr_t> fired_ids(const WindowScript& script) {
  std::vector<uintptr_t> ids;
  for (const Recorded& r : script.only({WM_TIMER}))
    ids.push_back(r.wparam);
  return ids;
}

TEST_F(TimerTest, WindowTimersFireInDueOrderUnderTheManualClock) {
  const Hwnd w = popup({0, 0, 10, 10});
  desk_.pump_until_idle();
  set_timer(w, 1, 30, nullptr);
  set_timer(w, 2, 10, nullptr);
  set_timer(w, 3, 20, nullptr);
  script_.clear();
  desk_.pump_until_idle();
  EXPECT_TRUE(fired_ids(script_).empty()) << "nothing is due before the clock moves";
  struct Step {
    int advance_ms;
    std::vector<uintptr_t> expected;
  } steps[] = {
      {9, {}}, {1, {2}}, {10, {2, 3}}, {10, {1, 2}},  // both due at 30: the one set first goes first
  };
  for (const Step& s : steps) {
    script_.clear();
    desk_.advance(milliseconds(s.advance_ms));
    desk_.pump_until_idle();
    EXPECT_EQ(fired_ids(script_), s.expected) << "after +" << s.advance_ms << " ms";
  }
}

TEST_F(TimerTest, AnOverdueTimerFiresOnceAndKillStopsIt) {
  const Hwnd w = popup({0, 0, 10, 10});
  desk_.pump_until_idle();
  EXPECT_EQ(set_timer(w, 7, 10, nullptr), 7u);
  script_.clear();
  desk_.advance(milliseconds(55));
  desk_.pump_until_idle();
  EXPECT_EQ(fired_ids(script_), (std::vector<uintptr_t>{7}));
  desk_.advance(milliseconds(9));
  desk_.pump_until_idle();
  EXPECT_EQ(fired_ids(script_).size(), 1u) << "the next run is a full interval after the delivery";
  desk_.advance(milliseconds(1));
  desk_.pump_until_idle();
  EXPECT_EQ(fired_ids(script_).size(), 2u);
  EXPECT_TRUE(kill_timer(w, 7));
  EXPECT_FALSE(kill_timer(w, 7));
  desk_.advance(milliseconds(100));
  desk_.pump_until_idle();
  EXPECT_EQ(fired_ids(script_).size(), 2u);
}

TEST_F(TimerTest, TimersDieWithTheirWindowAndProcsReplaceTheWindowProcedure) {
  const Hwnd w = popup({0, 0, 10, 10});
  set_timer(w, 1, 10, nullptr);
  destroy_window(w);
  static int proc_calls = 0;
  proc_calls = 0;
  const uintptr_t id = set_timer(Hwnd{}, 0, 1, [](Hwnd, uint32_t message, uintptr_t, uint32_t) {
    if (message == WM_TIMER)
      ++proc_calls;
  });
  EXPECT_NE(id, 0u);
  script_.clear();
  desk_.advance(milliseconds(5));
  desk_.pump_until_idle();
  EXPECT_EQ(proc_calls, 0) << "intervals below the minimum are raised to 10 ms";
  desk_.advance(milliseconds(5));
  desk_.pump_until_idle();
  EXPECT_EQ(proc_calls, 1);
  EXPECT_TRUE(fired_ids(script_).empty());
  EXPECT_EQ(set_timer(w, 1, 10, nullptr), 0u);
  kill_timer(Hwnd{}, id);
}

struct MediaLog {
  std::vector<std::pair<uint32_t, int64_t>> calls;  // id, clock time in ms
};

void record(uint32_t id, uintptr_t user) {
  reinterpret_cast<MediaLog*>(user)->calls.emplace_back(
      id, std::chrono::duration_cast<milliseconds>(current_clock().now()).count());
}

TEST_F(TimerTest, MultimediaTimerRunsEveryPeriodPassed) {
  MediaLog log;
  const int64_t start = std::chrono::duration_cast<milliseconds>(current_clock().now()).count();
  const uint32_t periodic = time_set_event(16, 1, &record, reinterpret_cast<uintptr_t>(&log), TIME_PERIODIC);
  const uint32_t once = time_set_event(40, 1, &record, reinterpret_cast<uintptr_t>(&log), TIME_ONESHOT);
  ASSERT_NE(periodic, 0u);
  ASSERT_NE(once, 0u);
  desk_.advance(milliseconds(50));
  const std::vector<std::pair<uint32_t, int64_t>> expected{
      {periodic, start + 16}, {periodic, start + 32}, {once, start + 40}, {periodic, start + 48}};
  EXPECT_EQ(log.calls, expected);
  EXPECT_EQ(time_kill_event(periodic), MMSYSERR_NOERROR);
  EXPECT_EQ(time_kill_event(periodic), MMSYSERR_INVALPARAM);
  EXPECT_EQ(time_kill_event(once), MMSYSERR_INVALPARAM) << "a one-shot timer ends by itself";
  desk_.advance(milliseconds(100));
  EXPECT_EQ(log.calls.size(), expected.size());
}

TEST_F(TimerTest, MultimediaTimerRefusesBadArguments) {
  MediaLog log;
  const auto user = reinterpret_cast<uintptr_t>(&log);
  EXPECT_EQ(time_set_event(0, 1, &record, user, TIME_PERIODIC), 0u);
  EXPECT_EQ(time_set_event(1'000'001, 1, &record, user, TIME_PERIODIC), 0u);
  EXPECT_EQ(time_set_event(10, 1, nullptr, user, TIME_PERIODIC), 0u);
  EXPECT_EQ(time_kill_event(0), MMSYSERR_INVALPARAM);
}

TEST_F(TimerTest, TickCountAndPerformanceCounterFollowTheClock) {
  const uint32_t tick = get_tick_count();
  const int64_t counter = query_performance_counter();
  desk_.advance(milliseconds(1500));
  EXPECT_EQ(get_tick_count() - tick, 1500u);
  EXPECT_EQ(query_performance_counter() - counter, 1500 * query_performance_frequency() / 1000);
}

}  // namespace
}  // namespace vq::win::testing
