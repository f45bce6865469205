#include "platform/device/device_io.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/device/device_map.h"

namespace vq::device {

vq::platform::UniqueFd open_path(const std::string& path, bool sequential) {
  vq::platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.valid() && sequential)
    posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

vq::platform::UniqueFd open_device(std::u16string_view windows_path, bool sequential) {
  std::optional<DeviceTarget> target = resolve_device(windows_path);
  if (!target) {
    errno = ENOENT;
    return vq::platform::UniqueFd();
  }
  return open_path(target->path, sequential);
}

int64_t read_at(int fd, void* buffer, uint64_t offset, size_t count) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) {
    errno = EINVAL;
    return -1;
  }
  size_t done = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  while (done < count) {
    ssize_t r = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR)
        continue;
      return done ? static_cast<int64_t>(done) : -1;
    }
    if (r == 0)
      break;
    done += static_cast<size_t>(r);
  }
  return static_cast<int64_t>(done);
}

namespace {

bool same_file(const struct stat& a, const std::string& path) {
  struct stat b;
  return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

uint16_t sector_size(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0)
    return 512;
  for (const DeviceMapEntry& e : current_device_map()) {
    if (e.target.sector_override && same_file(st, e.target.path))
      return e.target.sector_override;
  }
  if (S_ISBLK(st.st_mode)) {
    int size = 0;
    if (::ioctl(fd, BLKSSZGET, &size) == 0 && size >= 512 && size <= 4096)
      return static_cast<uint16_t>(size);
  }
  return 512;
}

uint64_t device_bytes(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0)
    return 0;
  if (S_ISBLK(st.st_mode)) {
    uint64_t bytes = 0;
    return ::ioctl(fd, BLKGETSIZE64, &bytes) == 0 ? bytes : 0;
  }
  return static_cast<uint64_t>(st.st_size);
}

}  // namespace vq::device
