#include "platform/logfile/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fd/unique_fd.h"
#include "platform/text/utf.h"

namespace vq::platform {

namespace {

// What must go before a new line so that it starts a line of its own: the
// byte-order mark in an empty file; in a file whose last line a killed or
// starved writer cut short, the missing half of a torn character and a line
// end.
std::string line_start_repair(int fd, off_t size) {
  if (size == 0)
    return "\xFF\xFE";
  unsigned char tail[2] = {};
  const off_t at = size >= 2 ? size - 2 : 0;
  if (::pread(fd, tail, static_cast<size_t>(size - at), at) != size - at)
    return {};  // unknown; better a line glued on than a guess
  if (size == 1)
    return tail[0] == 0xFF ? "\xFE" : std::string("\0\r\0\n\0", 5);
  if (size % 2)
    return std::string("\0\r\0\n\0", 5);
  if (size == 2 && tail[0] == 0xFF && tail[1] == 0xFE)
    return {};
  return tail[0] == '\n' && tail[1] == 0 ? std::string() : std::string("\r\0\n\0", 4);
}

}  // namespace

bool append_log_line(const std::string& path, std::u16string_view line) {
  // O_NONBLOCK: a FIFO of that name must not hang the caller. O_RDWR: the
  // end of the file is read to see whether its last line was finished.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
  if (!fd.valid())
    return false;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  int rc;
  do {
    rc = flock(fd.get(), LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0 || fstat(fd.get(), &st) != 0)
    return false;

  const std::string bytes = line_start_repair(fd.get(), st.st_size) + utf16le_bytes(line);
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

std::string utf16le_bytes(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

void write_debug_output(std::u16string_view line) {
  std::string bytes = text::to_utf8(line);
  [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, bytes.data(), bytes.size());
}

}  // namespace vq::platform
