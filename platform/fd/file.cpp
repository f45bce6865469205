#include "platform/fd/file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vq::platform {

namespace {

Error system_error(const std::string& what) {
  const int number = errno;
  return Error{number == ENOENT ? ErrorKind::not_found : ErrorKind::io, what + ": " + std::strerror(number), number};
}

}  // namespace

Result<UniqueFd> open_for_reading(const std::string& path, bool nonblocking) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | (nonblocking ? O_NONBLOCK : 0)));
  if (!fd.valid())
    return system_error("cannot open " + path);
  return fd;
}

Result<UniqueFd> open_for_appending(const std::string& path, unsigned mode) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, mode));
  if (!fd.valid()) {
    // A FIFO nobody reads (or a device file without its device) refuses a
    // writer that will not wait: it is no regular file either.
    if (errno == ENXIO)
      return make_error(ErrorKind::invalid, path + " is no regular file");
    return system_error("cannot open " + path);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0)
    return system_error("cannot look at " + path);
  if (!S_ISREG(st.st_mode))
    return make_error(ErrorKind::invalid, path + " is no regular file");
  return fd;
}

Result<FileFacts> file_facts(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return system_error("cannot look at descriptor " + std::to_string(fd));
  FileFacts facts;
  facts.kind = S_ISREG(st.st_mode) ? FileKind::regular : S_ISDIR(st.st_mode) ? FileKind::folder : FileKind::other;
  facts.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  return facts;
}

Status set_mode_and_time(int fd, unsigned mode, std::optional<std::timespec> modified) {
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0)
    return system_error("cannot set the mode");
  timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
  if (modified)
    times[1] = *modified;
  if (::futimens(fd, times) != 0)
    return system_error("cannot set the time");
  return {};
}

Status empty_file(int fd) {
  if (::ftruncate(fd, 0) != 0)
    return system_error("cannot empty the file");
  if (::lseek(fd, 0, SEEK_SET) != 0)
    return system_error("cannot rewind the file");
  return {};
}

Result<UniqueFile> create_unique_file(std::string_view before, std::string_view after) {
  std::string path = std::string(before) + "XXXXXX" + std::string(after);
  UniqueFd fd(::mkostemps(path.data(), static_cast<int>(after.size()), O_CLOEXEC));  // mode 0600
  if (!fd.valid())
    return system_error("cannot create a file named " + path);
  return UniqueFile{std::move(fd), std::move(path)};
}

Result<MappedFile> MappedFile::map(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid())
    return system_error("cannot open " + path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0)
    return system_error("cannot look at " + path);
  if (!S_ISREG(st.st_mode) || st.st_size <= 0)
    return make_error(ErrorKind::invalid, path + " is no regular file with bytes in it");
  void* view = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
  if (view == MAP_FAILED)
    return system_error("cannot map " + path);
  return MappedFile(view, static_cast<size_t>(st.st_size));
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : view_(std::exchange(other.view_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    if (view_)
      ::munmap(view_, size_);
    view_ = std::exchange(other.view_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedFile::~MappedFile() {
  if (view_)
    ::munmap(view_, size_);
}

Result<uint64_t> seek_file(int fd, int64_t offset, int whence) {
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
  if (at < 0)
    return make_error(ErrorKind::invalid, "cannot seek: " + std::string(std::strerror(errno)));
  return static_cast<uint64_t>(at);
}

}  // namespace vq::platform
