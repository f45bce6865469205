#include "common/log_rate_limit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using std::chrono::seconds;
using std::chrono::steady_clock;

class LogRateLimitTest : public ::testing::Test {
 protected:
  LogRateLimit Make(size_t lines, seconds period) {
    return LogRateLimit(lines, period, [this] { return now_; });
  }
  // "w" for a written line, "w+N" for one carrying N held back, "-" for a
  // line held back.
  static std::string Admit(LogRateLimit& limit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
      const LogRateLimit::Admission a = limit.Admit();
      out += !a.write ? "-" : a.held_back ? "w+" + std::to_string(a.held_back) + " " : "w ";
    }
    return out;
  }
  steady_clock::time_point now_{};
};

TEST_F(LogRateLimitTest, WritesUpToTheCapThenCountsAndTellsTheCountOnce) {
  LogRateLimit limit = Make(3, seconds(60));
  EXPECT_EQ(Admit(limit, 5), "w w w --");
  now_ += seconds(59);
  EXPECT_EQ(Admit(limit, 1), "-");
  now_ += seconds(1);
  // The next period: the three held back are told with its first line, once.
  EXPECT_EQ(Admit(limit, 5), "w+3 w w --");
  now_ += seconds(60);
  EXPECT_EQ(Admit(limit, 2), "w+2 w ");
}

TEST_F(LogRateLimitTest, AFloodWritesAtMostTheCapPerPeriod) {
  LogRateLimit limit = Make(256, seconds(3600));
  size_t written = 0;
  for (int i = 0; i < 300'000; ++i) {
    const LogRateLimit::Admission a = limit.Admit();
    written += a.write ? 1 + (a.held_back != 0) : 0;
  }
  EXPECT_EQ(written, 256u);
}

}  // namespace
