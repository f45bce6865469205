#include "platform/ipc/user_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/fd/nonblocking_io.h"

namespace vq::platform {

namespace {

bool make_address(const std::string& path, sockaddr_un* address) {
  if (path.empty() || path.size() > kMaxSocketPathBytes || path.find('\0') != std::string::npos)
    return false;
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path, path.data(), path.size());
  return true;
}

// Milliseconds left for poll: -1 without a deadline, 0 once it has passed.
int poll_timeout(Deadline deadline) {
  if (deadline == kNoDeadline)
    return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0)
    return 0;
  return left.count() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left.count());
}

bool wait_for(int fd, short events, Deadline deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, poll_timeout(deadline));
    if (n > 0)
      return true;
    if (n == 0 || errno != EINTR)
      return false;
  }
}

// A short name in the same folder, whatever the final name's length: a path
// that just fits an address must not fail because its temporary one did not.
std::string temporary_name(const std::string& path) {
  std::random_device seed;
  return path.substr(0, path.find_last_of('/') + 1) + ".new-" + std::to_string(::getpid()) + "-" +
         std::to_string(seed() % 1000000);
}

bool is_socket_file(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

Deadline deadline_after(std::chrono::milliseconds wait) { return std::chrono::steady_clock::now() + wait; }

bool peer_has_uid(int fd, uid_t uid) {
  ucred cred{};
  socklen_t size = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred)
    return false;
  return cred.uid == uid;
}

pid_t peer_process_id(int fd) {
  ucred cred{};
  socklen_t size = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred)
    return 0;
  return cred.pid;
}

Connection connect_user_socket(const std::string& path, Deadline deadline) {
  Connection result;
  sockaddr_un address;
  if (!make_address(path, &address))
    return result;
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid())
    return result;
  // A listener whose backlog is full makes connect wait; the send time-out
  // bounds that wait.
  const int ms = poll_timeout(deadline);
  if (ms >= 0) {
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    if (ms == 0)
      tv.tv_usec = 1000;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  }
  int rc;
  do {
    rc = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    result.status = errno == ENOENT         ? ConnectStatus::absent
                    : errno == ECONNREFUSED ? ConnectStatus::refused
                                            : ConnectStatus::failed;
    return result;
  }
  timeval none{0, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
  if (!peer_has_uid(fd.get(), ::geteuid())) {
    result.status = ConnectStatus::other_user;
    return result;
  }
  if (!set_nonblocking(fd.get()))
    return result;
  result.fd = std::move(fd);
  result.status = ConnectStatus::connected;
  return result;
}

void remove_stale_socket(const std::string& path) {
  if (!is_socket_file(path))
    return;
  if (connect_user_socket(path, deadline_after(std::chrono::milliseconds(100))).status == ConnectStatus::refused)
    ::unlink(path.c_str());
}

UniqueFd listen_user_socket(const std::string& path, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error)
      *error = why;
    return UniqueFd();
  };
  // Clients reach the socket at `path`, so that must fit an address too.
  sockaddr_un address;
  const std::string temporary = temporary_name(path);
  if (!make_address(path, &address) || !make_address(temporary, &address))
    return fail("socket path too long: " + path);
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid())
    return fail(std::string("socket: ") + std::strerror(errno));
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return fail("bind " + temporary + ": " + std::strerror(errno));
  // The folder already keeps others out; the socket itself is the user's alone too.
  if (::chmod(temporary.c_str(), 0600) != 0 || ::listen(fd.get(), 16) != 0) {
    const int saved = errno;
    ::unlink(temporary.c_str());
    return fail(std::string("mode or listen: ") + std::strerror(saved));
  }
  const Connection existing = connect_user_socket(path, deadline_after(std::chrono::milliseconds(100)));
  if (existing.status == ConnectStatus::connected || existing.status == ConnectStatus::other_user) {
    ::unlink(temporary.c_str());
    return fail("another process serves " + path);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temporary.c_str());
    return fail("rename to " + path + ": " + std::strerror(saved));
  }
  return fd;
}

UniqueFd accept_user_connection(int listen_fd) {
  int ignored = 0;
  return accept_user_connection(listen_fd, &ignored);
}

UniqueFd accept_user_connection(int listen_fd, int* error) {
  for (;;) {
    UniqueFd fd(::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!fd.valid()) {
      if (errno == EINTR || errno == ECONNABORTED)
        continue;
      *error = errno == EWOULDBLOCK ? EAGAIN : errno;
      return {};
    }
    if (!peer_has_uid(fd.get(), ::geteuid())) {
      *error = EPERM;
      return {};
    }
    *error = 0;
    return fd;
  }
}

void shutdown_socket(int fd) { ::shutdown(fd, SHUT_RDWR); }

bool send_all(int fd, const void* data, size_t size, Deadline deadline) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (n > 0) {
      bytes += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_for(fd, POLLOUT, deadline))
        return false;
    } else {
      return false;
    }
  }
  return true;
}

bool receive_exact(int fd, void* data, size_t size, Deadline deadline) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::recv(fd, bytes, size, 0);
    if (n > 0) {
      bytes += n;
      size -= static_cast<size_t>(n);
    } else if (n == 0) {
      return false;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!wait_for(fd, POLLIN, deadline))
        return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace vq::platform
