#include "engine/core/volume_io.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/engine_state.h"
#include "platform/device/device_io.h"
#include "platform/text/utf.h"

namespace kr {

Result<device_descriptors> open_volume_fds(const char16_t* device_path) {
  std::u16string path = vq::text::u16_from(device_path);
  device_descriptors fds;
  fds.scan = vq::device::open_device(path, true);
  fds.recovery = vq::device::open_device(path, false);
  fds.preview = vq::device::open_device(path, false);
  if (fds.scan.get() <= 0 || fds.recovery.get() <= 0 || fds.preview.get() <= 0)
    return make_error(ErrorKind::io, "cannot open " + vq::text::to_utf8(path));
  return fds;
}

uint16_t probe_sector_size(int fd) {
  if (fd <= 0)
    return 0;
  return vq::device::sector_size(fd) == kLargeSectorBytes ? kLargeSectorBytes : kSmallSectorBytes;
}

int64_t read_at(int fd, void* buffer, uint64_t offset, uint32_t count) {
  if (fd <= 0 || !buffer || count == 0)
    return 0;
  int64_t r = vq::device::read_at(fd, buffer, offset, count);
  return r < 0 ? 0 : r;
}

bool read_sector_at(int fd, uint8_t* destination, uint64_t offset, uint16_t sector_size) {
  if (fd <= 0 || !destination)
    return false;
  if (sector_size <= kBootSectorBytes)
    return read_at(fd, destination, offset, kBootSectorBytes) == kBootSectorBytes;
  std::vector<uint8_t> sector(sector_size);
  if (read_at(fd, sector.data(), offset, sector_size) != sector_size)
    return false;
  std::copy(sector.begin(), sector.begin() + kBootSectorBytes, destination);
  return true;
}

uint64_t read_sectors_retrying(const positioned_read& read, uint8_t* buffer, uint64_t offset, uint32_t count,
                               uint32_t sector_size, std::vector<bool>* readable) {
  const uint32_t sectors = sector_size ? count / sector_size : 0;
  readable->assign(sectors, false);
  if (sectors == 0)
    return 0;
  int64_t got = read(buffer, offset, count);
  uint32_t whole = got > 0 ? static_cast<uint32_t>(std::min<int64_t>(got, count) / sector_size) : 0;
  for (uint32_t i = 0; i < whole; ++i)
    (*readable)[i] = true;
  uint64_t done = whole;
  for (uint32_t i = whole; i < sectors; ++i) {
    uint8_t* at = buffer + uint64_t{i} * sector_size;
    if (read(at, offset + uint64_t{i} * sector_size, sector_size) == sector_size) {
      (*readable)[i] = true;
      ++done;
    } else {
      std::memset(at, 0, sector_size);
    }
  }
  report_unreadable_sectors(sectors - done);
  return done;
}

}  // namespace kr
