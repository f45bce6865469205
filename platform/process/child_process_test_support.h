// Tests only: another program started with pipes to its standard input and
// output, so a test can hand it lines and wait for the lines it prints
// (blocking reads, no sleeping), then collect its exit code. Every wait ends
// once the child has printed nothing for a few seconds
// (wait_deadline_test_support.h), counted from its last output: a child that
// keeps printing is waited for however long it takes on a loaded machine,
// one that falls silent fails the test saying what it waited for, and one
// that does not end is killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vq::platform::testing {

class ChildProcess {
 public:
  // `environment` entries are added to (or replace) the test's own.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment = {});
  ~ChildProcess();  // kills a child still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // How long a wait lasts without output (kWaitDeadline unless set).
  void set_silence_limit(std::chrono::milliseconds limit) { silence_limit_ = limit; }
  // The next line the child prints (without its end); nothing at end of
  // output, or (failing the test) when the child falls silent before it.
  std::optional<std::string> read_line();
  // Lines until one starts with `prefix` (that line included); nothing when
  // the output ends first.
  std::optional<std::string> read_until(const std::string& prefix);
  bool write_line(const std::string& line);
  void close_input();
  // Waits for the end, keeping what the child prints for read_line; the
  // exit status, or 128 + the signal. A child that falls silent without
  // ending fails the test and is killed.
  int wait();
  // The same, waiting at most `limit`; nothing when the child still runs.
  std::optional<int> wait_for(std::chrono::milliseconds limit);
  void signal(int number);

 private:
  int reap();
  // Appends what the child printed to buffered_, or notes that its output
  // ended.
  void take_output();

  std::string program_;
  std::chrono::milliseconds silence_limit_;
  pid_t pid_ = -1;
  int in_ = -1;   // the child's standard input
  int out_ = -1;  // the child's standard output
  std::string buffered_;
  bool output_ended_ = false;
  std::optional<int> exit_code_;
};

// A copy of /bin/sleep started from `path` (its folders made), waiting until
// it is killed, or ending by itself after 30 seconds so that a test whose
// step fails to stop it cannot hang; killed and reaped when the object goes. For tests that find
// and stop programs by the file they run.
class Sleeper {
 public:
  explicit Sleeper(const std::string& path);
  ~Sleeper();
  Sleeper(const Sleeper&) = delete;
  Sleeper& operator=(const Sleeper&) = delete;
  pid_t pid() const { return pid_; }
  bool running() const;
  // Waits for its end; the signal that ended it (0 for a plain exit).
  int Reap();

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

}  // namespace vq::platform::testing
