// Test support: a child process (cat) that runs until the test closes its
// input, so a test decides when the process ends without timing anything.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vq::platform {

class TestChildProcess {
 public:
  // pid() is 0 when the child could not be started.
  TestChildProcess() {
    int input[2];
    if (::pipe(input) != 0)
      return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    char arg0[] = "cat";
    char* argv[] = {arg0, nullptr};
    if (posix_spawnp(&pid_, "cat", &actions, nullptr, argv, environ) != 0)
      pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    input_ = input[1];
  }
  ~TestChildProcess() {
    end();
    reap();
  }
  TestChildProcess(const TestChildProcess&) = delete;
  TestChildProcess& operator=(const TestChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Closes the child's input: it exits.
  void end() {
    if (input_ >= 0)
      ::close(input_);
    input_ = -1;
  }
  // Waits for the ended child; true when it was reaped now.
  bool reap() {
    if (pid_ == 0)
      return false;
    int status = 0;
    const bool reaped = ::waitpid(pid_, &status, 0) == pid_;
    pid_ = 0;
    return reaped;
  }

 private:
  pid_t pid_ = 0;
  int input_ = -1;
};

}  // namespace vq::platform
