#include "platform/privilege/spawn.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/fd/unique_fd.h"

extern char** environ;

namespace vq::platform {

namespace {

// What the new process needs, prepared before fork: between fork and exec
// only async-signal-safe calls are allowed.
struct Prepared {
  std::vector<std::string> argument_texts;
  std::vector<std::string> environment_texts;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

void set_variable(std::vector<std::string>* environment, const std::string& name, const std::string& value) {
  const std::string prefix = name + "=";
  for (std::string& entry : *environment) {
    if (entry.compare(0, prefix.size(), prefix) == 0) {
      entry = prefix + value;
      return;
    }
  }
  environment->push_back(prefix + value);
}

void prepare(const SpawnOptions& options, Prepared* out) {
  out->argument_texts.push_back(options.program);
  out->argument_texts.insert(out->argument_texts.end(), options.arguments.begin(), options.arguments.end());
  if (options.environment) {
    out->environment_texts = *options.environment;
  } else {
    for (char** entry = environ; entry && *entry; ++entry)
      out->environment_texts.emplace_back(*entry);
    if (options.as_user) {
      set_variable(&out->environment_texts, "HOME", options.as_user->home);
      set_variable(&out->environment_texts, "USER", options.as_user->name);
      set_variable(&out->environment_texts, "LOGNAME", options.as_user->name);
    }
  }
  for (std::string& text : out->argument_texts)
    out->argv.push_back(text.data());
  out->argv.push_back(nullptr);
  for (std::string& text : out->environment_texts)
    out->envp.push_back(text.data());
  out->envp.push_back(nullptr);
}

void write_int(int fd, int32_t value) {
  ssize_t ignored = ::write(fd, &value, sizeof(value));
  (void)ignored;
}

// Reads one int; false at the end of the pipe.
bool read_int(int fd, int32_t* value) {
  size_t got = 0;
  while (got < sizeof(*value)) {
    ssize_t n = ::read(fd, reinterpret_cast<char*>(value) + got, sizeof(*value) - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// In the new process: never returns. Failures are reported as their errno
// on `status_fd`, which closes by itself when the program starts.
[[noreturn]] void run_program(const SpawnOptions& options, const Prepared& prepared, int status_fd) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number)
    sigaction(signal_number, &default_action, nullptr);  // fails harmlessly for KILL and STOP
  if (!options.inherit_descriptors && ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < 65536; ++fd)
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  if (const std::optional<UserIdentity>& user = options.as_user) {
    if (::setgroups(user->groups.size(), user->groups.data()) != 0 ||
        ::setresgid(user->gid, user->gid, user->gid) != 0 || ::setresuid(user->uid, user->uid, user->uid) != 0) {
      write_int(status_fd, errno);
      _exit(127);
    }
  }
  if (!options.working_folder.empty() && ::chdir(options.working_folder.c_str()) != 0) {
    write_int(status_fd, errno);
    _exit(127);
  }
  ::execve(prepared.argv[0], prepared.argv.data(), prepared.envp.data());
  write_int(status_fd, errno);
  _exit(127);
}

}  // namespace

SpawnResult spawn_detached(const SpawnOptions& options) {
  if (options.program.empty())
    return {0, EINVAL};
  Prepared prepared;
  prepare(options, &prepared);
  int pid_pipe[2], status_pipe[2];
  if (::pipe2(pid_pipe, O_CLOEXEC) != 0)
    return {0, errno};
  UniqueFd pid_read(pid_pipe[0]), pid_write(pid_pipe[1]);
  if (::pipe2(status_pipe, O_CLOEXEC) != 0)
    return {0, errno};
  UniqueFd status_read(status_pipe[0]), status_write(status_pipe[1]);

  const pid_t middle = ::fork();
  if (middle < 0)
    return {0, errno};
  if (middle == 0) {
    const pid_t pid = ::fork();
    if (pid == 0)
      run_program(options, prepared, status_write.get());
    write_int(pid_write.get(), pid > 0 ? pid : -errno);
    _exit(0);
  }
  pid_write.reset();
  status_write.reset();
  int32_t pid = 0;
  const bool have_pid = read_int(pid_read.get(), &pid);
  while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (!have_pid)
    return {0, EIO};
  if (pid < 0)
    return {0, -pid};
  int32_t error = 0;
  if (read_int(status_read.get(), &error))
    return {0, error};
  return {pid, 0};
}

}  // namespace vq::platform
