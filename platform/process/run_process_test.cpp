#include "platform/process/run_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/folders/scoped_env_test_support.h"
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

// A line the child writes into a FIFO, waited for at most ten seconds.
std::string read_line_from_fifo(const std::string& fifo) {
  const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0)
    return "";
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0)
      continue;
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0)
      line.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return line.substr(0, line.find('\n'));
}

// The process group and state fields of /proc/PID/stat; state 0 when gone.
struct ProcStat {
  int group = 0;
  char state = 0;
};
ProcStat proc_stat(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  try {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    return {};  // it went between the open and the read (ESRCH)
  }
  const size_t name_end = text.rfind(')');
  if (name_end == std::string::npos)
    return {};
  ProcStat stat;
  int parent = 0;
  std::istringstream fields(text.substr(name_end + 2));
  fields >> stat.state >> parent >> stat.group;
  return stat;
}

// Gone or a zombie: nothing of it runs any more.
bool ended(int pid) {
  const char state = proc_stat(pid).state;
  return state == 0 || state == 'Z' || state == 'X';
}

TEST(RunProcess, AProcessGroupEndsWithEverythingItStarted) {
  ScopedTempFolder temp;
  const std::string fifo = temp / "pids", seen = temp / "environment";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ScopedEnv env;
  env.set("VQ_GROUP_REPLACED", "inherited");
  env.set("VQ_GROUP_KEPT", "kept");
  // The leader records its environment, starts a grandchild and reports both
  // process ids, then waits for ever.
  const std::string script =
      "echo \"$VQ_GROUP_REPLACED $VQ_GROUP_KEPT $VQ_GROUP_ADDED\" > \"$1\"; sleep 600 & echo \"$$ $!\" > \"$0\"; wait";
  ProcessOutcome outcome =
      start_process_group("/bin/sh", {"-c", script, fifo, seen}, {"VQ_GROUP_REPLACED=given", "VQ_GROUP_ADDED=added"});
  ASSERT_TRUE(outcome.started);
  EXPECT_FALSE(outcome.finished);
  std::istringstream pids(read_line_from_fifo(fifo));
  int leader = 0, grandchild = 0;
  pids >> leader >> grandchild;
  ASSERT_EQ(leader, outcome.pid) << "the leader reports its own pid";
  ASSERT_GT(grandchild, 0);
  EXPECT_EQ(read_whole_file(seen), "given kept added\n");
  EXPECT_EQ(proc_stat(leader).group, leader);
  EXPECT_EQ(proc_stat(grandchild).group, leader);

  EXPECT_TRUE(end_process_group(leader));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(ended(leader) && ended(grandchild)) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(milliseconds(10));
  EXPECT_TRUE(ended(leader)) << "the leader still runs";
  EXPECT_TRUE(ended(grandchild)) << "the grandchild still runs";
  EXPECT_FALSE(end_process_group(1)) << "never the whole system";
}

}  // namespace
}  // namespace vq::platform
