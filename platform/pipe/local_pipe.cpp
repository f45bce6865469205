#include "platform/pipe/local_pipe.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/folders/folders.h"
#include "platform/folders/runtime_folder.h"
#include "platform/md5/md5.h"

namespace vq::platform {
namespace {

constexpr size_t kMaxSocketPath = sizeof(sockaddr_un{}.sun_path) - 1;
constexpr int kBacklog = 16;

bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::string hashed_file_name(std::string_view name) {
  MD5_CTX md5;
  md5.Update(name.data(), name.size());
  uint8_t digest[16];
  md5.Final(digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "pipe-";
  for (uint8_t b : digest) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

bool address_of(const std::string& path, sockaddr_un* address) {
  if (path.empty() || path.size() > kMaxSocketPath)
    return false;
  *address = sockaddr_un{};
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path, path.data(), path.size());
  return true;
}

UniqueFd new_socket() { return UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)); }

int connect_to(int fd, const sockaddr_un& address) {
  while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    if (errno != EINTR)
      return errno;
  }
  return 0;
}

// The lock a live server holds on "<socket>.lock" for as long as it listens:
// whoever gets it may replace a socket file left by a server that died,
// without connecting to a live one to find out. Lock files stay behind:
// removing one could let two servers lock two different files of one name.
UniqueFd take_name_lock(const std::string& socket_path, int* error) {
  const std::string path = socket_path + ".lock";
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) {
    *error = errno;
    return {};
  }
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) {
      *error = errno == EWOULDBLOCK ? EADDRINUSE : errno;
      return {};
    }
  }
  return fd;
}

}  // namespace

std::string pipe_socket_path(std::string_view name) {
  const std::string folder = user_runtime_subfolder("pipes");
  if (folder.empty())
    return {};
  if (is_plain_file_name(name)) {
    std::string path = join_path(folder, name);
    if (path.size() <= kMaxSocketPath)
      return path;
  }
  std::string path = join_path(folder, hashed_file_name(name));
  return path.size() <= kMaxSocketPath ? path : std::string();
}

bool peer_is_user(int fd, uid_t uid) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && size == sizeof(credentials) &&
         credentials.uid == uid;
}

PipeListener::PipeListener(UniqueFd fd, UniqueFd lock, std::string path, dev_t dev, ino_t ino)
    : fd_(std::move(fd)),
      lock_(std::move(lock)),
      path_(std::move(path)),
      dev_(dev),
      ino_(ino),
      allowed_uid_(::geteuid()) {}

PipeListener::~PipeListener() {
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_)
    ::unlink(path_.c_str());
}

std::shared_ptr<PipeListener> PipeListener::create(std::string_view name, int* error) {
  sockaddr_un address;
  const std::string path = pipe_socket_path(name);
  if (!address_of(path, &address)) {
    *error = path.empty() ? ENOENT : ENAMETOOLONG;
    return nullptr;
  }
  UniqueFd lock = take_name_lock(path, error);
  if (!lock.valid())
    return nullptr;
  UniqueFd fd = new_socket();
  if (!fd.valid()) {
    *error = errno;
    return nullptr;
  }
  ::unlink(path.c_str());  // what a server that died left behind
  struct stat st {};
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(fd.get(), kBacklog) != 0 || ::lstat(path.c_str(), &st) != 0) {
    *error = errno;
    return nullptr;
  }
  *error = 0;
  return std::shared_ptr<PipeListener>(
      new PipeListener(std::move(fd), std::move(lock), path, st.st_dev, st.st_ino));
}

int PipeListener::accept(UniqueFd* client) {
  for (;;) {
    UniqueFd taken(::accept4(fd_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!taken.valid()) {
      if (errno == EINTR || errno == ECONNABORTED)
        continue;
      return errno == EWOULDBLOCK ? EAGAIN : errno;
    }
    if (peer_is_user(taken.get(), allowed_uid_)) {
      *client = std::move(taken);
      return 0;
    }
  }
}

UniqueFd connect_pipe(std::string_view name, int* error) {
  sockaddr_un address;
  const std::string path = pipe_socket_path(name);
  if (!address_of(path, &address)) {
    *error = path.empty() ? ENOENT : ENAMETOOLONG;
    return {};
  }
  UniqueFd fd = new_socket();
  if (!fd.valid()) {
    *error = errno;
    return {};
  }
  if (const int rc = connect_to(fd.get(), address); rc != 0) {
    *error = rc;
    return {};
  }
  if (!peer_is_user(fd.get(), ::geteuid())) {
    *error = EACCES;
    return {};
  }
  *error = 0;
  return fd;
}

}  // namespace vq::platform
