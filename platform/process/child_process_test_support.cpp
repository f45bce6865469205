#include "platform/process/child_process_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <span>

#include "platform/clock/wait_deadline_test_support.h"
#include "platform/fd/unique_fd.h"

extern char** environ;

namespace vq::platform::testing {

namespace {

using vq::platform::testing::kWaitDeadline;
using Steady = std::chrono::steady_clock;

// Milliseconds left until `deadline`, for poll.
int ms_left(Steady::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Polls `fds` until one is ready or `deadline` passes; whether one is.
bool ready_before(std::span<pollfd> fds, Steady::time_point deadline) {
  for (;;) {
    const int r = ::poll(fds.data(), fds.size(), ms_left(deadline));
    if (r < 0 && errno == EINTR)
      continue;
    return r > 0;
  }
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment)
    : program_(program), silence_limit_(kWaitDeadline) {
  int to_child[2], from_child[2];
  if (::pipe2(to_child, O_CLOEXEC) != 0)
    return;
  if (::pipe2(from_child, O_CLOEXEC) != 0) {
    ::close(to_child[0]);
    ::close(to_child[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (!environment.count(entry.substr(0, entry.find('='))))
      env_text.push_back(entry);
  }
  for (const auto& [name, value] : environment)
    env_text.push_back(name + "=" + value);
  std::vector<char*> envp, argv;
  for (std::string& e : env_text)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  if (::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data()) == 0)
    pid_ = pid;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  in_ = to_child[1];
  out_ = from_child[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !exit_code_) {
    ::kill(pid_, SIGKILL);
    reap();
  }
  if (in_ >= 0)
    ::close(in_);
  if (out_ >= 0)
    ::close(out_);
}

std::optional<std::string> ChildProcess::read_line() {
  for (;;) {
    const size_t end = buffered_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    if (output_ended_)
      return std::nullopt;
    // Counted afresh after every piece of output, a line included or not.
    pollfd output{out_, POLLIN, 0};
    if (!ready_before({&output, 1}, Steady::now() + silence_limit_)) {
      ADD_FAILURE() << program_ << " printed nothing for " << silence_limit_.count() << " ms while a line was awaited";
      return std::nullopt;
    }
    take_output();
  }
}

void ChildProcess::take_output() {
  if (output_ended_)
    return;
  char chunk[4096];
  ssize_t n;
  do {
    n = ::read(out_, chunk, sizeof chunk);
  } while (n < 0 && errno == EINTR);
  if (n <= 0)
    output_ended_ = true;
  else
    buffered_.append(chunk, static_cast<size_t>(n));
}

std::optional<std::string> ChildProcess::read_until(const std::string& prefix) {
  while (auto line = read_line()) {
    if (line->rfind(prefix, 0) == 0)
      return line;
  }
  return std::nullopt;
}

bool ChildProcess::write_line(const std::string& line) {
  const std::string text = line + "\n";
  return in_ >= 0 && ::write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void ChildProcess::close_input() {
  if (in_ >= 0)
    ::close(in_);
  in_ = -1;
}

int ChildProcess::wait() {
  if (exit_code_)
    return *exit_code_;
  if (pid_ <= 0)
    return -1;
  // The child's end makes its pidfd readable. What it prints meanwhile is
  // kept, and moves the deadline on.
  UniqueFd process(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
  while (process.valid()) {
    pollfd fds[2] = {{process.get(), POLLIN, 0}, {output_ended_ ? -1 : out_, POLLIN, 0}};
    if (!ready_before(fds, Steady::now() + silence_limit_)) {
      ADD_FAILURE() << program_ << " printed nothing for " << silence_limit_.count() << " ms and did not end; killed";
      ::kill(pid_, SIGKILL);
      break;
    }
    if (fds[0].revents != 0)
      break;
    take_output();
  }
  return reap();
}

int ChildProcess::reap() {
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, 0);
  } while (r < 0 && errno == EINTR);
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return *exit_code_;
}

std::optional<int> ChildProcess::wait_for(std::chrono::milliseconds limit) {
  if (exit_code_ || pid_ <= 0)
    return wait();
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_code_;
    }
    if (std::chrono::steady_clock::now() >= end)
      return std::nullopt;
    ::usleep(5000);
  }
}

void ChildProcess::signal(int number) {
  if (pid_ > 0 && !exit_code_)
    ::kill(pid_, number);
}

// Long enough for any step that expects it to be running; short enough
// that a test whose step never stops it ends within seconds rather than
// blocking in Reap.
constexpr char kSleeperSeconds[] = "30";

Sleeper::Sleeper(const std::string& path) {
  namespace fs = std::filesystem;
  fs::create_directories(fs::path(path).parent_path());
  fs::copy_file("/bin/sleep", path, fs::copy_options::overwrite_existing);
  fs::permissions(path, fs::perms::owner_all);
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(kSleeperSeconds), nullptr};
  // glibc's posix_spawn returns once the child runs the program.
  if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0)
    pid_ = -1;
}

Sleeper::~Sleeper() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool Sleeper::running() const { return pid_ > 0 && !ended_ && kill(pid_, 0) == 0; }

int Sleeper::Reap() {
  int status = 0;
  waitpid(pid_, &status, 0);
  ended_ = true;
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

}  // namespace vq::platform::testing
