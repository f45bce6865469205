#include "platform/ipc/pipe_listener.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ipc/object_name.h"
#include "platform/ipc/user_socket.h"

namespace vq::platform {

std::string pipe_socket_path(std::u16string_view name) { return object_path("pipes", name); }

PipeListener::PipeListener(NamedLock lock, UniqueFd fd, std::string path, dev_t dev, ino_t ino)
    : lock_(std::move(lock)), fd_(std::move(fd)), path_(std::move(path)), dev_(dev), ino_(ino) {}

PipeListener::~PipeListener() {
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_)
    ::unlink(path_.c_str());
}

std::shared_ptr<PipeListener> PipeListener::create(std::u16string_view name, int* error) {
  const std::string path = pipe_socket_path(name);
  if (path.empty()) {
    *error = ENOENT;
    return nullptr;
  }
  if (path.size() > kMaxSocketPathBytes) {
    *error = ENAMETOOLONG;
    return nullptr;
  }
  NamedLock lock = NamedLock::try_acquire(u"pipe." + std::u16string(name));
  if (!lock.held()) {
    *error = EADDRINUSE;
    return nullptr;
  }
  // Holding the name, whatever socket is at the path belongs to a server
  // that died; listen_user_socket replaces it.
  UniqueFd fd = listen_user_socket(path, nullptr);
  struct stat st {};
  if (!fd.valid() || ::lstat(path.c_str(), &st) != 0) {
    *error = EIO;
    return nullptr;
  }
  *error = 0;
  return std::shared_ptr<PipeListener>(new PipeListener(std::move(lock), std::move(fd), path, st.st_dev, st.st_ino));
}

UniqueFd PipeListener::accept(int* error) const { return accept_user_connection(fd_.get(), error); }

}  // namespace vq::platform
