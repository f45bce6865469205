#include "platform/fd/fd_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace vq::platform {

namespace {

Error os_failure(const char* call, int error) {
  Error failure = make_error(ErrorKind::io, std::string(call) + ": " + std::strerror(error));
  failure.os_error = error;
  return failure;
}

// Reads into `data` until `count` bytes came; `read` makes one attempt at
// the given progress.
template <typename Read>
Status read_fully(void* data, size_t count, Read read) {
  auto* bytes = static_cast<unsigned char*>(data);
  size_t done = 0;
  while (done < count) {
    const ssize_t got = read(bytes + done, count - done, done);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return make_error(ErrorKind::io, std::string("read: ") + std::strerror(errno));
    if (got == 0)
      return make_error(ErrorKind::io,
                        "the file ended after " + std::to_string(done) + " of " + std::to_string(count) + " bytes");
    done += static_cast<size_t>(got);
  }
  return {};
}

}  // namespace

UniqueFd duplicate_fd(int fd) {
  if (fd < 1)
    return UniqueFd();
  return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 1));
}

Status write_all(int fd, const void* data, size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  size_t done = 0;
  while (done < count) {
    ssize_t w = ::write(fd, bytes + done, count - done);
    if (w < 0 && errno == EINTR)
      continue;
    if (w <= 0)
      return os_failure("write", w < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(w);
  }
  return {};
}

Status read_exact(int fd, void* data, size_t count) {
  return read_fully(data, count, [fd](unsigned char* to, size_t left, size_t) { return ::read(fd, to, left); });
}

Status read_exact_at(int fd, uint64_t offset, void* data, size_t count) {
  if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) - count)
    return make_error(ErrorKind::invalid, "read at " + std::to_string(offset) + ": beyond any file");
  return read_fully(data, count, [fd, offset](unsigned char* to, size_t left, size_t done) {
    return ::pread(fd, to, left, static_cast<off_t>(offset + done));
  });
}

Status skip_ahead(int fd, uint64_t count) {
  if (count > static_cast<uint64_t>(INT64_MAX))
    return os_failure("lseek", EFBIG);
  off_t here = ::lseek(fd, 0, SEEK_CUR);
  if (here < 0)
    return os_failure("lseek", errno);
  if (static_cast<uint64_t>(here) > static_cast<uint64_t>(INT64_MAX) - count)
    return os_failure("lseek", EFBIG);
  if (::lseek(fd, static_cast<off_t>(count), SEEK_CUR) < 0)
    return os_failure("lseek", errno);
  return {};
}

Status set_file_length(int fd, uint64_t length) {
  if (length > static_cast<uint64_t>(INT64_MAX))
    return os_failure("ftruncate", EFBIG);
  while (::ftruncate(fd, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR)
      return os_failure("ftruncate", errno);
  }
  return {};
}

Result<uint64_t> file_length(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return os_failure("fstat", errno);
  if (st.st_size < 0)
    return make_error(ErrorKind::invalid, "fstat: a negative length");
  return static_cast<uint64_t>(st.st_size);
}

Result<FileSystemSpace> file_system_space(int fd) {
  struct statvfs info {};
  int r;
  do {
    r = ::fstatvfs(fd, &info);
  } while (r < 0 && errno == EINTR);
  if (r != 0)
    return os_failure("fstatvfs", errno);
  if (info.f_frsize == 0)
    return make_error(ErrorKind::invalid, "fstatvfs: no fragment size");
  return FileSystemSpace{uint64_t{info.f_bavail} * info.f_frsize, uint64_t{info.f_blocks} * info.f_frsize};
}

}  // namespace vq::platform
