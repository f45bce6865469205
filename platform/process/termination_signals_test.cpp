#include "platform/process/termination_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <future>

#include "platform/process/run_process.h"

namespace vq::platform {
namespace {

TEST(TerminationWatch, TheSignalsReachTheHandlerOnItsOwnThreadAndChildrenStartUnblocked) {
  std::promise<int> first, second;
  int seen = 0;
  ASSERT_TRUE(start_termination_watch([&](int number) { (seen++ == 0 ? first : second).set_value(number); }));
  EXPECT_FALSE(start_termination_watch([](int) {}));  // one watch per process

  ::kill(::getpid(), SIGTERM);
  EXPECT_EQ(first.get_future().get(), SIGTERM);
  ::kill(::getpid(), SIGINT);
  EXPECT_EQ(second.get_future().get(), SIGINT);

  // A program started from here can still be ended by the same signal.
  ProcessOutcome child = run_process_and_wait("/bin/sh", {"-c", "kill -TERM $$; exit 0"}, std::nullopt);
  EXPECT_EQ(child.exit_code, 128 + SIGTERM);
  stop_termination_watch();
}

}  // namespace
}  // namespace vq::platform
