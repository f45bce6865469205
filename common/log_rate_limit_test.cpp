#include "common/log_rate_limit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/log_capture_test_support.h"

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

}  // namespace
