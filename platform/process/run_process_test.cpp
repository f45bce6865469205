#include "platform/process/run_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/folders/scoped_temp_folder_test_support.h"

namespace vq::platform {
namespace {

using std::chrono::milliseconds;

TEST(RunProcess, ExitCodesComeBack) {
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> arguments;
    bool started;
    int exit_code;
  };
  const Case cases[] = {
      {"success", "/bin/true", {}, true, 0},
      {"failure searched in PATH", "false", {}, true, 1},
      {"own exit code", "/bin/sh", {"-c", "exit 42"}, true, 42},
      {"killed by a signal", "/bin/sh", {"-c", "kill -9 $$"}, true, 128 + 9},
      {"no such program", "/nonexistent/program", {}, false, 0},
      {"empty name", "", {}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessOutcome outcome = run_process_and_wait(c.program, c.arguments, std::nullopt);
    EXPECT_EQ(outcome.started, c.started);
    EXPECT_EQ(outcome.finished, c.started);
    if (c.started) {
      EXPECT_EQ(outcome.exit_code, c.exit_code);
    }
  }
}

TEST(RunProcess, EachArgumentArrivesAsItIsWithoutAShell) {
  ScopedTempFolder temp;
  const std::string name = temp / "a b; touch injected $(id) `id` 'q' \"d\" *";
  ProcessOutcome outcome = run_process_and_wait("/usr/bin/touch", {name}, std::nullopt);
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_TRUE(std::filesystem::exists(name));
  EXPECT_FALSE(std::filesystem::exists("injected"));
  EXPECT_FALSE(std::filesystem::exists(temp / "injected"));
}

TEST(RunProcess, InputReachesTheProgramsStandardInputAndEnds) {
  struct Case {
    const char* name;
    std::string script;  // run by /bin/sh -c; writes what it read to $1
    std::string input;
    std::string expected;
    int exit_code;
  };
  const std::string big(1 << 22, 'x');  // far beyond what a socket buffers
  const Case cases[] = {
      {"read whole, ends at its end", "cat > \"$1\"", std::string("pass word\n\0tail", 16),
       std::string("pass word\n\0tail", 16), 0},
      {"nothing to read", "cat > \"$1\"", "", "", 0},
      {"a program that never reads ends without a signal", ": > \"$1\"; exit 3", big, "", 3},
  };
  ScopedTempFolder temp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = temp / "read";
    ProcessOutcome outcome = run_process_with_input("/bin/sh", {"-c", c.script, "sh", out}, c.input, std::nullopt);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_EQ(read_whole_file(out), c.expected);
  }
}

TEST(RunProcess, AProgramOutlivingTheWaitKeepsRunning) {
  ScopedTempFolder temp;
  const std::string gate = temp / "gate", done = temp / "done";
  ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(done.c_str(), 0600), 0);
  // The child blocks opening the gate until the test opens it for writing,
  // then copies it into "done".
  ProcessOutcome outcome = run_process_and_wait("/bin/sh", {"-c", "cat \"$0\" > \"$1\"", gate, done}, milliseconds(0));
  EXPECT_TRUE(outcome.started);
  EXPECT_FALSE(outcome.finished);
  EXPECT_GT(outcome.pid, 0);

  // Open the far end of "done" first: the child's shell opens it for
  // writing before cat opens the gate.
  const int out = ::open(done.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(out, 0);
  const int in = ::open(gate.c_str(), O_WRONLY);
  ASSERT_GE(in, 0);
  ASSERT_EQ(::write(in, "late", 4), 4);
  ::close(in);
  ASSERT_EQ(::fcntl(out, F_SETFL, 0), 0);
  char got[8] = {};
  EXPECT_EQ(::read(out, got, sizeof got), 4);
  EXPECT_EQ(std::string(got), "late");
  ::close(out);
}

}  // namespace
}  // namespace vq::platform
