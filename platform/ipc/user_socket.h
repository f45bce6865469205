// Stream sockets between processes of the same user, in place of named pipes
// and the session-wide reach of window messages.
//
// Sockets live in private folders of the user's runtime folder
// (platform/folders/runtime_folder.h), so the file system already keeps other
// users out; on top of that both ends of every connection check the peer's
// user id (SO_PEERCRED), so a socket reached some other way still never
// talks to another user.
//
// Reads and writes wait at most until a deadline, so a peer that hangs never
// holds a caller longer than it asked for. Descriptors are close-on-exec and
// non-blocking. Any thread; nothing throws; failures give an invalid
// descriptor or false.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/fd/unique_fd.h"

namespace vq::platform {

using Deadline = std::chrono::steady_clock::time_point;
inline constexpr Deadline kNoDeadline = Deadline::max();
Deadline deadline_after(std::chrono::milliseconds wait);

// The longest path a socket address holds.
inline constexpr size_t kMaxSocketPathBytes = 107;

// Listens at `path`. The socket is bound and listening under a temporary
// name first and then renamed into place, so whoever finds the name can
// connect at once. A socket left at `path` by a process that ended is
// replaced; one that still answers is not (invalid result).
[[nodiscard]] UniqueFd listen_user_socket(const std::string& path, std::string* error);

// Takes one waiting connection; invalid when none is waiting or the peer is
// another user (that connection is closed at once).
[[nodiscard]] UniqueFd accept_user_connection(int listen_fd);
// The same, saying why there is none: EAGAIN when nobody waits, EPERM when
// the peer was another user (others may still wait), or the error of accept.
[[nodiscard]] UniqueFd accept_user_connection(int listen_fd, int* error);

enum class ConnectStatus { connected, absent, refused, other_user, failed };
struct Connection {
  UniqueFd fd;
  ConnectStatus status = ConnectStatus::failed;
};
// Connects to `path`, waiting at most until the deadline for a full backlog.
// `absent`: nothing is there; `refused`: a socket file nobody listens on.
[[nodiscard]] Connection connect_user_socket(const std::string& path, Deadline deadline);

// Removes `path` when it is a socket that nobody listens on any more.
void remove_stale_socket(const std::string& path);

// True when the peer of a connected socket runs as `uid`.
[[nodiscard]] bool peer_has_uid(int fd, uid_t uid);
// The process id of a connected socket's peer as it was when the connection
// was made; 0 when it cannot be had.
[[nodiscard]] pid_t peer_process_id(int fd);

// Ends both directions of a connected socket, which wakes a thread blocked
// reading it; the descriptor stays open.
void shutdown_socket(int fd);

// Socket transfers with a deadline (fd_io.h has the plain descriptor ones):
// false on a deadline, an error, or the peer closing before `size` bytes.
[[nodiscard]] bool send_all(int fd, const void* data, size_t size, Deadline deadline);
[[nodiscard]] bool receive_exact(int fd, void* data, size_t size, Deadline deadline);

}  // namespace vq::platform
