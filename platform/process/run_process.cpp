#include "platform/process/run_process.h"

#include "platform/thread/thread.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

extern char** environ;

namespace vq::platform {

namespace {

// What the reaper thread tells the waiting caller.
struct Reaping {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  int exit_code = 0;
};

int exit_code_of(int status) {
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  return 0;
}

// `environ` with `overrides` ("NAME=value") put in place of the entries of
// the same name.
std::vector<std::string> merged_environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> merged;
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    bool replaced = false;
    for (const std::string& o : overrides)
      replaced = replaced || name_of(o) == name_of(text);
    if (!replaced)
      merged.push_back(text);
  }
  merged.insert(merged.end(), overrides.begin(), overrides.end());
  return merged;
}

struct SpawnOptions {
  int input_fd = -1;  // standard input when not -1
  bool new_group = false;
  const std::vector<std::string>* environment = nullptr;  // overrides
};

// Starts the program as `options` say.
ProcessOutcome spawn(const std::string& program, const std::vector<std::string>& arguments,
                     const SpawnOptions& options) {
  ProcessOutcome outcome;
  if (program.empty())
    return outcome;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  std::vector<char*> envp;
  if (options.environment != nullptr) {
    environment = merged_environment(*options.environment);
    for (std::string& entry : environment)
      envp.push_back(entry.data());
    envp.push_back(nullptr);
  }
  // The child starts with no signal blocked: this process blocks the
  // requests to end for its own watcher (termination_signals.h).
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  short flags = POSIX_SPAWN_SETSIGMASK;
  if (options.new_group) {
    flags |= POSIX_SPAWN_SETPGROUP;
    ::posix_spawnattr_setpgroup(&attributes, 0);
  }
  ::posix_spawnattr_setflags(&attributes, flags);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (options.input_fd >= 0)
    ::posix_spawn_file_actions_adddup2(&actions, options.input_fd, 0);
  pid_t pid = 0;
  char** env = options.environment != nullptr ? envp.data() : environ;
  const bool search = program.find('/') == std::string::npos;
  const int rc = search ? ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), env)
                        : ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), env);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  if (rc == 0) {
    outcome.started = true;
    outcome.pid = pid;
  }
  return outcome;
}

// Waits for a started child as long as `wait` allows.
void wait_for(ProcessOutcome& outcome, std::optional<std::chrono::milliseconds> wait) {
  const pid_t pid = outcome.pid;
  // The reaper owns the child's end: it outlives this call when the wait
  // runs out, so the child is reaped whenever it ends.
  auto reaping = std::make_shared<Reaping>();
  auto reap = [pid, reaping] {
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    std::lock_guard lock(reaping->mutex);
    reaping->done = true;
    reaping->exit_code = r == pid ? exit_code_of(status) : 0;
    reaping->ended.notify_all();
  };
  if (!start_detached("Process Reaper", reap))
    reap();  // no thread to be had: wait here instead
  std::unique_lock lock(reaping->mutex);
  if (wait)
    reaping->ended.wait_for(lock, *wait, [&] { return reaping->done; });
  else
    reaping->ended.wait(lock, [&] { return reaping->done; });
  outcome.finished = reaping->done;
  outcome.exit_code = reaping->exit_code;
}

}  // namespace

ProcessOutcome run_process_and_wait(const std::string& program, const std::vector<std::string>& arguments,
                                    std::optional<std::chrono::milliseconds> wait) {
  ProcessOutcome outcome = spawn(program, arguments, SpawnOptions{});
  if (outcome.started)
    wait_for(outcome, wait);
  return outcome;
}

ProcessOutcome run_process_with_input(const std::string& program, const std::vector<std::string>& arguments,
                                      std::string_view input, std::optional<std::chrono::milliseconds> wait) {
  // A socket rather than a pipe: MSG_NOSIGNAL keeps a program that closes
  // its input early from raising SIGPIPE here.
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    return {};
  ProcessOutcome outcome = spawn(program, arguments, SpawnOptions{.input_fd = ends[1]});
  ::close(ends[1]);
  if (outcome.started) {
    size_t sent = 0;
    while (sent < input.size()) {
      const ssize_t n = ::send(ends[0], input.data() + sent, input.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        break;
      sent += static_cast<size_t>(n);
    }
    ::shutdown(ends[0], SHUT_WR);
  }
  ::close(ends[0]);
  if (outcome.started)
    wait_for(outcome, wait);
  return outcome;
}

ProcessOutcome start_process_group(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& environment) {
  ProcessOutcome outcome = spawn(program, arguments, SpawnOptions{.new_group = true, .environment = &environment});
  if (outcome.started)
    wait_for(outcome, std::chrono::milliseconds(0));
  return outcome;
}

bool end_process_group(int leader) { return leader > 1 && ::kill(-leader, SIGKILL) == 0; }

}  // namespace vq::platform
