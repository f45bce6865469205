// Tests only: a client of another user connecting to a user socket.
//
// Only root can play another user here: the child process takes the user as
// its effective user (what SO_PEERCRED reports to the server) and keeps root
// as its file-system user, so it still reaches a socket in root's private
// folder. The child connects, then reads until the server closes the
// connection (or sends something) and exits 0; 1 when it could not connect.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "platform/wait/process_handle.h"

namespace vq::platform::testing {

inline constexpr uid_t kOtherUserId = 65534;

class OtherUserClient {
 public:
  explicit OtherUserClient(const std::string& socket_path) {
    pid_ = ::fork();
    if (pid_ == 0)
      ::_exit(run_child(socket_path));
  }
  ~OtherUserClient() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  OtherUserClient(const OtherUserClient&) = delete;
  OtherUserClient& operator=(const OtherUserClient&) = delete;

  bool started() const { return pid_ > 0; }
  // The child's exit status once it ended within `limit`; nothing when it
  // is still running then (it is killed with the object).
  std::optional<int> wait_for(std::chrono::milliseconds limit) {
    ProcessHandle process = ProcessHandle::open(pid_);
    if (process.valid()) {
      pollfd fd{process.handle().fd, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(limit.count())) != 1)
        return std::nullopt;
    }
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_)
      return std::nullopt;
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  static int run_child(const std::string& socket_path) {
    if (::setegid(kOtherUserId) != 0 || ::seteuid(kOtherUserId) != 0)
      return 2;
    ::setfsuid(0);
    ::setfsgid(0);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || socket_path.size() >= sizeof(address.sun_path))
      return 1;
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
      return 1;
    char byte = 0;
    while (::read(fd, &byte, 1) < 0 && errno == EINTR) {
    }
    return 0;
  }

  pid_t pid_ = -1;
  bool reaped_ = false;
};

}  // namespace vq::platform::testing
