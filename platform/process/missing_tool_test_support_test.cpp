// A test that misses a tool the install script installs is skipped on a
// developer's machine and fails where VQ_CI is set: the guard must never turn
// into a skip that CI reads as a pass.
#include "platform/process/missing_tool_test_support.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/folders/scoped_env_test_support.h"

namespace {

// What a test that found no Xvfb does.
void WithoutTheTool() { VQ_SKIP_MISSING_TOOL() << "Xvfb is not installed"; }

TEST(MissingToolTest, ASkipOnADevelopersMachineAFailureWhereCiRequiresTheTools) {
  struct Case {
    const char* name;
    const char* vq_ci;  // null: unset
    testing::TestPartResult::Type reported;
  };
  const Case cases[] = {
      {"unset", nullptr, testing::TestPartResult::kSkip},
      {"empty", "", testing::TestPartResult::kSkip},
      {"set", "1", testing::TestPartResult::kFatalFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vq::platform::ScopedEnv env;
    env.set("VQ_CI", c.vq_ci);
    testing::TestPartResultArray reported;
    {
      testing::ScopedFakeTestPartResultReporter intercept(
          testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &reported);
      WithoutTheTool();
    }
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported.GetTestPartResult(0).type(), c.reported);
    EXPECT_NE(std::string(reported.GetTestPartResult(0).message()).find("Xvfb is not installed"), std::string::npos);
  }
}

}  // namespace
