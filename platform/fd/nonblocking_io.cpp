#include "platform/fd/nonblocking_io.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vq::platform {
namespace {

TransferStep step_of(ssize_t n) {
  if (n >= 0)
    return {static_cast<size_t>(n), 0};
  return {0, errno == EWOULDBLOCK ? EAGAIN : errno};
}

}  // namespace

FdKind fd_kind(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return FdKind::Stream;
  if (S_ISREG(st.st_mode))
    return FdKind::RegularFile;
  return S_ISSOCK(st.st_mode) ? FdKind::Socket : FdKind::Stream;
}

bool set_nonblocking(int fd) {
  if (fd < 0)
    return false;
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

TransferStep read_some(int fd, FdKind kind, uint64_t offset, void* buffer, size_t count) {
  for (;;) {
    ssize_t n = 0;
    if (kind == FdKind::RegularFile)
      n = ::pread(fd, buffer, count, static_cast<off_t>(offset));
    else
      n = ::read(fd, buffer, count);
    if (n < 0 && errno == EINTR)
      continue;
    return step_of(n);
  }
}

TransferStep write_some(int fd, FdKind kind, uint64_t offset, const void* data, size_t count) {
  for (;;) {
    ssize_t n = 0;
    if (kind == FdKind::RegularFile)
      n = ::pwrite(fd, data, count, static_cast<off_t>(offset));
    else if (kind == FdKind::Socket)
      n = ::send(fd, data, count, MSG_NOSIGNAL);
    else
      n = ::write(fd, data, count);
    if (n < 0 && errno == EINTR)
      continue;
    return step_of(n);
  }
}

}  // namespace vq::platform
