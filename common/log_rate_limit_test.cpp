#include "common/log_rate_limit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "common/log_capture_test_support.h"
#include "platform/clock/scoped_manual_clock.h"
#include "platform/process/process_exit.h"

namespace {

using vq::testing::LogCapture;
using vq::testing::LogLine;

std::vector<std::u16string> LimiterLinesSince(size_t mark) {
  std::vector<std::u16string> lines;
  for (const LogLine& line : LogCapture::LinesSince(mark)) {
    if (line.function == u"LogRateLimit")
      lines.push_back(line.message);
  }
  return lines;
}

TEST(LogRateLimit, LinesPastTheCapAreCountedAndTheCountWrittenOnceAtTheEnd) {
  struct Case {
    const char* name;
    uint64_t asked;
    uint64_t allowed;
    std::vector<std::u16string> lines;  // the limiter's own, in order
  };
  const Case cases[] = {
      {"none asked", 0, 0, {}},
      {"up to the cap", 4, 4, {}},
      {"one past the cap",
       5,
       4,
       {u"Further lines of test lines are not written", u"1 lines of test lines were not written"}},
      {"far past the cap",
       300000,
       4,
       {u"Further lines of test lines are not written", u"299996 lines of test lines were not written"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t mark = LogCapture::Mark();
    uint64_t allowed = 0;
    {
      LogRateLimit limit(u"test lines", 4);
      for (uint64_t i = 0; i < c.asked; ++i)
        allowed += limit.Allow() ? 1 : 0;
      EXPECT_EQ(limit.NotWritten(), c.asked - c.allowed);
    }
    EXPECT_EQ(allowed, c.allowed);
    EXPECT_EQ(LimiterLinesSince(mark), c.lines);
  }
}

TEST(LogRateLimit, ThreadsAskingAtOnceGetTheCapBetweenThem) {
  const size_t mark = LogCapture::Mark();
  std::atomic<uint64_t> allowed{0};
  {
    LogRateLimit limit(u"racing lines");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 1000; ++i)
          allowed += limit.Allow() ? 1 : 0;
      });
    }
    for (std::thread& thread : threads)
      thread.join();
  }
  EXPECT_EQ(allowed.load(), LogRateLimit::kDefaultMaxLines);
  EXPECT_EQ(LimiterLinesSince(mark), (std::vector<std::u16string>{u"Further lines of racing lines are not written",
                                                                  u"3744 lines of racing lines were not written"}));
}

// Threads that ask across many short periods: each period starts no sooner
// than a period after the last, so the lines passed are at most the cap for
// each period that fits in the time taken, and one more.
TEST(LogRateLimit, ThreadsAskingAcrossPeriodsGetNoMoreThanTheCapOfEachPeriod) {
  constexpr uint64_t kCap = 4;
  constexpr std::chrono::milliseconds kPeriod{20};
  const std::chrono::nanoseconds start = vq::platform::current_clock().now();
  std::atomic<uint64_t> allowed{0};
  std::chrono::nanoseconds taken{};
  {
    LogRateLimit limit(u"lines of short periods", kCap, kPeriod);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 20000; ++i)
          allowed += limit.Allow() ? 1 : 0;
      });
    }
    for (std::thread& thread : threads)
      thread.join();
    taken = vq::platform::current_clock().now() - start;
  }
  const uint64_t periods = static_cast<uint64_t>(taken / kPeriod) + 1;
  EXPECT_LE(allowed.load(), kCap * periods) << periods << " periods";
}

using std::chrono::minutes;
using std::chrono::nanoseconds;

// One step of a limiter's life under a manual clock: ask for lines, let time
// pass, or write every limiter's totals.
struct Step {
  enum Kind { kAsk, kAdvance, kWriteAllTotals } kind;
  uint64_t count = 0;    // kAsk: lines asked for
  uint64_t allowed = 0;  // kAsk: of those, passed
  nanoseconds delta{0};  // kAdvance
};
Step Ask(uint64_t count, uint64_t allowed) { return {Step::kAsk, count, allowed, {}}; }
Step Advance(nanoseconds delta) { return {Step::kAdvance, 0, 0, delta}; }
Step WriteAll() { return {Step::kWriteAllTotals, 0, 0, {}}; }

TEST(LogRateLimit, EachPeriodHasItsCapAndItsOwnTotalWrittenOnce) {
  constexpr nanoseconds kPeriod = minutes(60);
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::u16string> lines;  // the limiter's own, in order, its end included
  };
  const Case cases[] = {
      {"a later line after a burst is written in the next period, the burst's total first",
       {Ask(5, 4), Advance(kPeriod), Ask(1, 1)},
       {u"Further lines of test lines are not written", u"1 lines of test lines were not written"}},
      {"just before the period's end the cap still holds",
       {Ask(4, 4), Advance(kPeriod - nanoseconds(1)), Ask(2, 0)},
       {u"Further lines of test lines are not written", u"2 lines of test lines were not written"}},
      {"every period has its cap and its total",
       {Ask(6, 4), Advance(kPeriod), Ask(7, 4), Advance(kPeriod), Ask(4, 4)},
       {u"Further lines of test lines are not written", u"2 lines of test lines were not written",
        u"Further lines of test lines are not written", u"3 lines of test lines were not written"}},
      {"a long quiet time ends one period and writes no empty total",
       {Ask(4, 4), Advance(kPeriod * 10), Ask(5, 4)},
       {u"Further lines of test lines are not written", u"1 lines of test lines were not written"}},
      {"the total of a period not yet over is written at the limiter's end",
       {Ask(5, 4), Advance(minutes(1)), Ask(2, 0)},
       {u"Further lines of test lines are not written", u"3 lines of test lines were not written"}},
      {"WriteAllTotals writes the pending total once, the period's cap still holds",
       {Ask(5, 4), WriteAll(), WriteAll(), Ask(1, 0)},
       {u"Further lines of test lines are not written", u"1 lines of test lines were not written",
        u"1 lines of test lines were not written"}},
      {"WriteAllTotals then the period's end write no total twice",
       {Ask(5, 4), WriteAll(), Advance(kPeriod), Ask(1, 1)},
       {u"Further lines of test lines are not written", u"1 lines of test lines were not written"}},
      {"a clock that went back starts a new period",
       {Advance(kPeriod * 2), Ask(5, 4), Advance(-kPeriod), Ask(1, 1)},
       {u"Further lines of test lines are not written", u"1 lines of test lines were not written"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<vq::platform::ManualClock> earlier;  // outlives its installation below
    vq::platform::ScopedManualClock clock(minutes(5));
    vq::platform::ManualClock* current = &clock.clock();
    const size_t mark = LogCapture::Mark();
    {
      LogRateLimit limit(u"test lines", 4, kPeriod);
      for (size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE(i);
        const Step& step = c.steps[i];
        if (step.kind == Step::kAdvance && step.delta < nanoseconds(0)) {
          // A manual clock moves only forward: install an earlier one.
          earlier.emplace(current->now() + step.delta);
          current = &*earlier;
          vq::platform::set_clock(current);
        } else if (step.kind == Step::kAdvance) {
          current->advance(step.delta);
        } else if (step.kind == Step::kWriteAllTotals) {
          LogRateLimit::WriteAllTotals();
        } else {
          uint64_t allowed = 0;
          for (uint64_t n = 0; n < step.count; ++n)
            allowed += limit.Allow() ? 1 : 0;
          EXPECT_EQ(allowed, step.allowed);
        }
      }
    }
    EXPECT_EQ(LimiterLinesSince(mark), c.lines);
  }
}

TEST(LogRateLimit, WriteAllTotalsWritesOnlyPendingTotalsOfLiveLimiters) {
  const size_t mark = LogCapture::Mark();
  {
    LogRateLimit quiet(u"quiet lines", 4);
    LogRateLimit busy(u"busy lines", 4);
    {
      LogRateLimit ended(u"ended lines", 1);
      (void)ended.Allow();
      (void)ended.Allow();
    }
    for (int i = 0; i < 10; ++i)
      (void)busy.Allow();
    (void)quiet.Allow();
    const size_t before = LogCapture::Mark();
    LogRateLimit::WriteAllTotals();
    EXPECT_EQ(LimiterLinesSince(before), std::vector<std::u16string>{u"6 lines of busy lines were not written"});
    EXPECT_EQ(busy.NotWritten(), 0u);
  }
  EXPECT_EQ(LimiterLinesSince(mark),
            (std::vector<std::u16string>{
                u"Further lines of ended lines are not written", u"1 lines of ended lines were not written",
                u"Further lines of busy lines are not written", u"6 lines of busy lines were not written"}))
      << "each total once, none for a limiter without one";
}

// A static limiter, as the sources hold them. Reached only in the forked
// children below, so each child builds its own.
LogRateLimit& StaticLimiter() {
  static LogRateLimit limit(u"static lines", 4);
  return limit;
}

TEST(LogRateLimit, AStaticLimitersTotalIsWrittenOnceHoweverTheProcessEnds) {
  struct Case {
    const char* name;
    bool write_all_totals;
    bool destructors_run;  // exit() rather than exit_process_now()
  };
  const Case cases[] = {
      {"WriteAllTotals, then ended at once", true, false},
      {"WriteAllTotals, then an exit that runs destructors", true, true},
      {"an exit that runs destructors alone", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t mark = LogCapture::Mark();
    EXPECT_EXIT(
        {
          for (int i = 0; i < 7; ++i)
            (void)StaticLimiter().Allow();
          if (c.write_all_totals)
            LogRateLimit::WriteAllTotals();
          if (c.destructors_run)
            std::exit(0);
          vq::platform::exit_process_now(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(LimiterLinesSince(mark), (std::vector<std::u16string>{u"Further lines of static lines are not written",
                                                                    u"3 lines of static lines were not written"}));
  }
}

}  // namespace
