// Positioned reads on a volume's descriptors and the opening of devices.
//
// Descriptors are Linux file descriptors owned by UniqueFd; borrowed ones are
// plain ints. The engine's interface uses 0 for "none" (a real device
// descriptor is never 0, which stdin holds); inside the engine an empty
// UniqueFd (-1) is none, and every function taking a descriptor treats
// anything below 1 as none. All reads are positioned (pread), so the three
// descriptors of a volume and the threads using them never disturb each
// other's position.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/boot_sector.h"
#include "engine/core/result.h"
#include "platform/fd/unique_fd.h"

namespace kr {

using vq::platform::UniqueFd;

// The two sector sizes the engine works with.
inline constexpr uint16_t kSmallSectorBytes = 512;
inline constexpr uint16_t kLargeSectorBytes = 4096;

// The three descriptors of one opened device.
struct device_descriptors {
  UniqueFd scan;      // with the sequential hint
  UniqueFd recovery;  // copies made by recover_item
  UniqueFd preview;   // handed to the host
};

// Opens the device path three times; an io error when any open fails.
[[nodiscard]] Result<device_descriptors> open_volume_fds(const char16_t* device_path);

// 4096 when the device reports 4096-byte sectors, else 512; 0 for descriptor 0.
uint16_t probe_sector_size(int fd);

// Reads up to `count` bytes at `offset`; the number read (0 on any failure or
// for a null descriptor or buffer).
[[nodiscard]] int64_t read_at(int fd, void* buffer, uint64_t offset, uint32_t count);

// Reads one sector of `sector_size` bytes at `offset` and keeps its first 512
// bytes; true only when the whole sector was read.
[[nodiscard]] bool read_sector_at(int fd, uint8_t* destination, uint64_t offset, uint16_t sector_size);

// A positioned read answering the bytes it got (0 on failure).
using positioned_read = std::function<int64_t(uint8_t* buffer, uint64_t offset, uint32_t count)>;

// Reads `count` bytes, whole sectors of `sector_size`, at `offset`. A read
// that comes back short (a bad sector, the device's end) is taken up sector
// by sector from where it stopped, so an unreadable sector costs only itself
// and what lies after it is still read. Unreadable sectors are left zero;
// (*readable)[i] says whether sector i of the range was read. Returns the
// number of sectors read.
uint64_t read_sectors_retrying(const positioned_read& read, uint8_t* buffer, uint64_t offset, uint32_t count,
                               uint32_t sector_size, std::vector<bool>* readable);

}  // namespace kr
