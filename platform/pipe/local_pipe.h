// Pipes between processes of one user, in place of the kernel's named
// pipes: a pipe name is a Unix stream socket in the user's private runtime
// folder (platform/folders/runtime_folder.h), which no other user can
// enter. Both ends also check who is at the other end (SO_PEERCRED) and
// refuse any other user.
//
// The socket's file name is the pipe name itself when that is a plain file
// name (no '/', no NUL, not "." or "..") and the path fits a socket address;
// otherwise "pipe-" followed by the MD5 of the name in hexadecimal. Both ends
// follow the same rule, so every name reaches one socket.
//
// Descriptors are close-on-exec and non-blocking. Errors are errno values.
// Any thread.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/fd/unique_fd.h"

namespace vq::platform {

// The socket path of a pipe name; empty when there is no runtime folder or
// the folder's own path is too long for a socket address.
std::string pipe_socket_path(std::string_view name);

// The listening socket of one pipe name, shared by every server instance of
// that name (each accepts one client). While it lives it holds a lock on
// "<socket>.lock", which tells a live server from a socket file left by one
// that died. Its socket file is removed when the listener goes, unless
// another server has put its own there meanwhile.
class PipeListener {
 public:
  // Null with *error set: EADDRINUSE when a live server already listens on
  // the name, ENAMETOOLONG or ENOENT when no socket path can be made, or the
  // error of the lock file, socket, bind or listen. A socket file left behind
  // by a server that died is replaced.
  static std::shared_ptr<PipeListener> create(std::string_view name, int* error);
  ~PipeListener();
  PipeListener(const PipeListener&) = delete;
  PipeListener& operator=(const PipeListener&) = delete;

  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }

  // Takes one waiting client of this user: 0 with `client` set, EAGAIN when
  // none is waiting (clients of other users are closed and skipped), or the
  // error of accept.
  int accept(UniqueFd* client);

  void set_allowed_user_for_testing(uid_t uid) { allowed_uid_ = uid; }

 private:
  PipeListener(UniqueFd fd, UniqueFd lock, std::string path, dev_t dev, ino_t ino);

  UniqueFd fd_;
  UniqueFd lock_;
  std::string path_;
  dev_t dev_;
  ino_t ino_;
  uid_t allowed_uid_;
};

// Connects to the server of a pipe name. Empty with *error set: ENOENT or
// ECONNREFUSED when no server listens, EAGAIN when it has too many clients
// waiting, EACCES when the server runs as another user, or the error of
// socket or connect.
UniqueFd connect_pipe(std::string_view name, int* error);

// True when the process at the other end of a Unix socket runs as `uid`.
bool peer_is_user(int fd, uid_t uid);

}  // namespace vq::platform
