// The deadline in a forked child, so the process it ends is not the test's.
#include "platform/process/exit_deadline.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct Outcome {
  int exit_code = -1;
  bool before_exit_ran = false;
};

// Runs `body` in a child under a deadline of `after` that ends it with 7;
// the child ends with 0 once `body` returned and the deadline is dropped.
std::optional<Outcome> RunChild(std::chrono::milliseconds after, void (*body)()) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0)
    return std::nullopt;
  const pid_t child = fork();
  if (child < 0)
    return std::nullopt;
  if (child == 0) {
    close(pipe_ends[0]);
    {
      vq::platform::ExitDeadline deadline(after, 7, [out = pipe_ends[1]] { (void)!write(out, "x", 1); });
      if (!deadline.armed())
        _exit(3);
      body();
    }
    _exit(0);
  }
  close(pipe_ends[1]);
  Outcome outcome;
  // A deadline that never comes must not hang the test.
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > give_up) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      close(pipe_ends[0]);
      return std::nullopt;
    }
    pollfd none{-1, 0, 0};
    poll(&none, 0, 10);
  }
  char byte = 0;
  outcome.before_exit_ran = read(pipe_ends[0], &byte, 1) == 1;
  close(pipe_ends[0]);
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

TEST(ExitDeadlineTest, WorkThatOutlastsTheDeadlineIsCutShort) {
  const auto outcome = RunChild(100ms, [] {
    for (;;)
      pause();
  });
  ASSERT_TRUE(outcome) << "the child still ran a minute after its deadline";
  EXPECT_EQ(outcome->exit_code, 7);
  EXPECT_TRUE(outcome->before_exit_ran);
}

TEST(ExitDeadlineTest, WorkDoneInTimeEndsAsItWouldHaveAndTheDeadlineNeverFires) {
  const auto outcome = RunChild(60s, [] {});
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->exit_code, 0);
  EXPECT_FALSE(outcome->before_exit_ran);
}

}  // namespace
