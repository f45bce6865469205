#include "platform/process/child_process_test_support.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vq::platform::testing {
namespace {

// Short, so that a silent child fails within a second and a half; the
// children below print every tenth of a second, which a loaded machine
// still keeps well inside it.
constexpr std::chrono::milliseconds kSilenceLimit{1500};

// Prints a dot every tenth of a second for three seconds (twice the limit),
// waiting on its input between dots rather than starting a program.
const std::string kDots = "for i in $(seq 30); do printf .; read -t 0.1; done; ";

// The failures `step` reported, instead of failing this test.
std::vector<std::string> failures_of(const std::function<void()>& step) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    step();
  }
  std::vector<std::string> messages;
  for (int i = 0; i < results.size(); ++i)
    messages.push_back(results.GetTestPartResult(i).message());
  return messages;
}

// A wait lasts as long as the child keeps printing, however long that is,
// and fails once it has printed nothing for the limit.
TEST(ChildProcessWaits, CountFromTheChildsLastOutput) {
  struct Case {
    const char* name;
    std::string script;
    bool read_a_line;  // else wait for the end
    std::optional<std::string> line;
    int exit_code;
    const char* failure;  // a part of the failure's message, or null
  };
  const Case cases[] = {
      {"a line printed piece by piece", kDots + "echo end", true, std::string(30, '.') + "end", 0, nullptr},
      {"an end after printing", kDots + "exit 3", false, std::nullopt, 3, nullptr},
      {"no line from a silent child", "exec sleep 30", true, std::nullopt, 0, "printed nothing for 1500 ms"},
      {"no end of a silent child", "exec sleep 30", false, std::nullopt, 128 + 9, "did not end; killed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess child("/bin/bash", {"-c", c.script});
    ASSERT_TRUE(child.started());
    child.set_silence_limit(kSilenceLimit);
    std::optional<std::string> line;
    int exit_code = 0;
    const std::vector<std::string> failures = failures_of([&] {
      if (c.read_a_line)
        line = child.read_line();
      else
        exit_code = child.wait();
    });
    if (c.failure) {
      ASSERT_EQ(failures.size(), 1u);
      EXPECT_NE(failures[0].find(c.failure), std::string::npos) << failures[0];
    } else {
      EXPECT_EQ(failures, std::vector<std::string>{});
    }
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(exit_code, c.exit_code);
  }
}

}  // namespace
}  // namespace vq::platform::testing
