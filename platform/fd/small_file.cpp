#include "platform/fd/small_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
  if (error == 0)
    error = write_all(fd.get(), text.data(), text.size());
  if (error == 0)
    error = fd.close();
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0)
    error = errno;
  if (error == 0)
    return {};
  unlink(temporary.c_str());
  return make_error(ErrorKind::io, "cannot replace " + path + ": " + std::strerror(error));
}

}  // namespace vq::platform
