#include "platform/fd/small_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/fd/fd_io.h"
#include "platform/fd/unique_fd.h"

namespace vq::platform {

Result<std::string> read_small_file(const std::string& path, uint64_t max_bytes) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) {
    return make_error(errno == ENOENT ? ErrorKind::not_found : ErrorKind::io,
                      "cannot open " + path + ": " + std::strerror(errno));
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0)
    return make_error(ErrorKind::io, "cannot look at " + path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > max_bytes)
    return make_error(ErrorKind::invalid,
                      path + " is no regular file of at most " + std::to_string(max_bytes) + " bytes");
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  if (Status read = read_exact(fd.get(), bytes.data(), bytes.size()); !read)
    return make_error(ErrorKind::io, path + ": " + read.error().message);
  return bytes;
}

Status replace_file(const std::string& path, std::string_view text, unsigned mode) {
  std::string temporary = path + ".XXXXXX";
  UniqueFd fd(mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid())
    return make_error(ErrorKind::io, "no file beside " + path + ": " + std::strerror(errno));
  int error = fchmod(fd.get(), mode) == 0 ? 0 : errno;
  if (error == 0) {
    if (const Status written = write_all(fd.get(), text.data(), text.size()); !written)
      error = written.error().os_error;
  }
  if (error == 0)
    error = fd.close();
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0)
    error = errno;
  if (error == 0)
    return {};
  unlink(temporary.c_str());
  return make_error(ErrorKind::io, "cannot replace " + path + ": " + std::strerror(error));
}

Status copy_file_whole(const std::string& from, const std::string& to, unsigned mode) {
  const UniqueFd source(open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.valid())
    return make_error(ErrorKind::io, "cannot open " + from + ": " + std::strerror(errno));
  const std::string part = to + ".part";
  unlink(part.c_str());
  UniqueFd target(open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!target.valid())
    return make_error(ErrorKind::io, "cannot create " + part + ": " + std::strerror(errno));
  std::vector<char> buffer(size_t{64} * 1024);
  int error = 0;
  for (;;) {
    const ssize_t count = read(source.get(), buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0) {
      error = count < 0 ? errno : 0;
      break;
    }
    if (const Status written = write_all(target.get(), buffer.data(), static_cast<size_t>(count)); !written) {
      error = written.error().os_error;
      break;
    }
  }
  if (error == 0)
    error = target.close();
  if (error == 0 && rename(part.c_str(), to.c_str()) != 0)
    error = errno;
  if (error == 0)
    return {};
  unlink(part.c_str());
  return make_error(ErrorKind::io, "cannot copy " + from + " to " + to + ": " + std::strerror(error));
}

}  // namespace vq::platform
