#include "yybase/threading/timer_wheel.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "yybase/threading/time.h"

namespace YY::Base::Threading {
namespace {

using Memory::MakeRefPtr;
using Memory::RefPtr;

constexpr int64_t kNsPerMs = 1'000'000;  // the process clock counts nanoseconds

class RecordingWheel : public ThreadTaskRunnerTimerManger {
 public:
  explicit RecordingWheel(int64_t start_ms) : ThreadTaskRunnerTimerManger(start_ms * kNsPerMs), now_ms_(start_ms) {}
  ~RecordingWheel() override { ReleaseAllTimers(); }

  Timer* Add(int64_t due_ms) { return AddAt(due_ms * kNsPerMs); }
  Timer* AddAt(int64_t due_ns) {
    RefPtr<Timer> t = MakeRefPtr<Timer>(
        10'000, [] { return false; }, due_ns);
    kept_.push_back(t);  // keeps addresses unique while the test looks at them
    InsertTimer(t);
    return t.Get();
  }
  // Processes at the next due point; false when the wheel is empty.
  bool StepToNext() {
    const std::optional<int64_t> next = GetNextDuePoint();
    if (!next)
      return false;
    ProcessAt(*next / kNsPerMs);
    return true;
  }
  void ProcessAt(int64_t ms) {
    now_ms_ = ms;
    ProcessTimers(ms * kNsPerMs);
  }
  std::optional<int64_t> NextMs() const {
    const std::optional<int64_t> next = GetNextDuePoint();
    return next ? std::optional(*next / kNsPerMs) : std::nullopt;
  }

  std::map<Timer*, std::vector<int64_t>> fired;  // timer -> the times it expired

 private:
  void OnTimerExpired(RefPtr<Timer> timer) override { fired[timer.Get()].push_back(now_ms_); }
  int64_t now_ms_;
  std::vector<RefPtr<Timer>> kept_;
};

TEST(TimerWheel, EachLevelFiresWithinItsEightMillisecondSlot) {
  struct Case {
    const char* name;
    int64_t start_ms;
    int64_t ahead_ms;
  } cases[] = {
      {"1 ms", 0, 1},
      {"end of the first slot", 0, 8},
      {"start of the second slot", 0, 9},
      {"last level-0 millisecond", 0, 1024},
      {"first level-1 millisecond", 0, 1025},
      {"level 1 from an unaligned base", 1000, 1025},
      {"last level-1 millisecond", 3, 65536},
      {"first level-2 millisecond", 3, 65537},
      {"last level-2 millisecond", 777, 0x400000},
      {"first overflow millisecond", 777, 0x400001},
      {"seventy minutes", 12345, 70 * 60 * 1000},
      {"ten days", 5, 10LL * 24 * 3600 * 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingWheel wheel(c.start_ms);
    const int64_t due = c.start_ms + c.ahead_ms;
    Timer* t = wheel.Add(due);
    int steps = 0;
    while (wheel.fired.empty() && wheel.StepToNext())
      ++steps;
    ASSERT_EQ(wheel.fired[t].size(), 1u);
    const int64_t at = wheel.fired[t][0];
    EXPECT_GE(at, due);
    EXPECT_LT(at, due + 8);
    // A few cascades, and one look at the overflow list per 0x400000 ms: never
    // a walk through every slot.
    EXPECT_LE(steps, 8 + c.ahead_ms / 0x400000);
    EXPECT_FALSE(wheel.NextMs());
  }
}

TEST(TimerWheel, ATimerInTheBasesOwnMillisecondWaitsOneSlotNotAWholeWindow) {
  RecordingWheel wheel(0);
  // The timer's millisecond is the base itself (processing stopped within
  // it); its bucket index would otherwise wrap to the end of level 0.
  wheel.ProcessAt(16);
  Timer* t = wheel.AddAt(16 * kNsPerMs + 700'000);
  EXPECT_EQ(wheel.NextMs(), 24);
  wheel.ProcessAt(24);
  EXPECT_EQ(wheel.fired[t].size(), 1u);
}

TEST(TimerWheel, DueAndCanceledTimers) {
  RecordingWheel wheel(100);
  wheel.ProcessAt(200);
  Timer* past = wheel.Add(150);
  EXPECT_EQ(wheel.fired[past].size(), 1u) << "a point already processed expires inside the insertion";
  Timer* far = wheel.Add(200 + 100'000);
  far->Cancel();
  wheel.ProcessAt(200 + 65'536 + 1024);
  EXPECT_EQ(wheel.fired[far].size(), 1u) << "a canceled timer leaves the wheel when its bucket cascades";
  EXPECT_FALSE(wheel.NextMs());
}

TEST(TimerWheel, ManyTimersFireOnceWithinTheirSlotWhenTheClockFollowsTheNextDuePoint) {
  std::mt19937_64 random(20240611);
  RecordingWheel wheel(4093);
  int64_t now = 4093;
  std::map<Timer*, int64_t> due;
  for (int round = 0; round < 2000; ++round) {
    if (round < 600) {
      // Reaches from a millisecond to well past the overflow boundary.
      const int shift = static_cast<int>(random() % 25);
      const int64_t ahead = 1 + static_cast<int64_t>(random() % (int64_t(1) << shift));
      due[wheel.Add(now + ahead)] = now + ahead;
    }
    const int64_t step = 1 + static_cast<int64_t>(random() % 50'000);
    const std::optional<int64_t> next = wheel.NextMs();
    now = next ? std::min(*next, now + step) : now + step;
    wheel.ProcessAt(now);
  }
  while (wheel.StepToNext()) {
  }
  for (const auto& [timer, at] : due) {
    ASSERT_EQ(wheel.fired[timer].size(), 1u) << "due " << at;
    EXPECT_GE(wheel.fired[timer][0], at);
    EXPECT_LT(wheel.fired[timer][0], at + 8) << "due " << at;
  }
}

}  // namespace
}  // namespace YY::Base::Threading
