#include "platform/logfile/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/folders/unique_fd.h"
#include "platform/text/utf.h"

namespace vq::platform {

bool append_log_line(const std::string& path, std::u16string_view line) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid())
    return false;
  int rc;
  do {
    rc = flock(fd.get(), LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  struct stat st {};
  if (rc != 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
    return false;

  std::string bytes;
  bytes.reserve(line.size() * 2 + 2);
  if (st.st_size == 0)
    bytes += "\xFF\xFE";
  for (char16_t unit : line) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return fdatasync(fd.get()) == 0;
}

void write_debug_output(std::u16string_view line) {
  std::string bytes = text::to_utf8(line);
  [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, bytes.data(), bytes.size());
}

}  // namespace vq::platform
