#include "platform/fd/fd_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vq::platform {

UniqueFd duplicate_fd(int fd) {
  if (fd < 1)
    return UniqueFd();
  return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 1));
}

int write_all(int fd, const void* data, size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  size_t done = 0;
  while (done < count) {
    ssize_t w = ::write(fd, bytes + done, count - done);
    if (w < 0 && errno == EINTR)
      continue;
    if (w <= 0)
      return w < 0 ? errno : ENOSPC;
    done += static_cast<size_t>(w);
  }
  return 0;
}

}  // namespace vq::platform
