// The server side of a named pipe between processes of one user: a user
// socket (user_socket.h) at pipe_socket_path(name), in the private folder
// "pipes" of the user's runtime folder.
//
// One live server per name, the rule of a first pipe instance: the server
// holds the named lock "pipe." + name while it listens, so a second one is
// refused without connecting to the first (a live server would take such a
// probe for a client), and a socket file left by a server that died is
// replaced. Every server instance of the name shares one listener (each
// accepts one client). The socket file goes with the listener, unless
// another server has put its own at that path meanwhile.
//
// Any thread; nothing throws. Errors are errno values.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/fd/unique_fd.h"
#include "platform/ipc/named_lock.h"

namespace vq::platform {

// Empty when the name cannot be encoded or the folder cannot be had.
std::string pipe_socket_path(std::u16string_view name);

class PipeListener {
 public:
  // Null with *error set: EADDRINUSE when a live server holds the name,
  // ENAMETOOLONG or ENOENT when no socket path can be made for it, EIO when
  // the socket cannot be set up.
  static std::shared_ptr<PipeListener> create(std::u16string_view name, int* error);
  ~PipeListener();
  PipeListener(const PipeListener&) = delete;
  PipeListener& operator=(const PipeListener&) = delete;

  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }
  // One waiting client of this user (accept_user_connection).
  [[nodiscard]] UniqueFd accept(int* error) const;

 private:
  PipeListener(NamedLock lock, UniqueFd fd, std::string path, dev_t dev, ino_t ino);

  NamedLock lock_;
  UniqueFd fd_;
  std::string path_;
  dev_t dev_;
  ino_t ino_;
};

}  // namespace vq::platform
