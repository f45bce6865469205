// Raw device access: descriptors and positioned reads.
//
// Descriptors are plain Linux file descriptors opened O_RDONLY|O_CLOEXEC.
// Reads use pread, so no file position is shared between threads and the
// callers never seek. Thread-safe; no state besides the kernel's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fd/unique_fd.h"

namespace vq::device {

// Opens a device name ("\\.\C:", "\\.\PhysicalDrive0") through the device map.
// `sequential` adds the sequential-access hint. Empty on failure.
vq::platform::UniqueFd open_device(std::u16string_view windows_path, bool sequential);

// Opens a file or block device by Linux path; empty on failure.
vq::platform::UniqueFd open_path(const std::string& path, bool sequential);

// Reads up to `count` bytes at `offset`, retrying short reads until EOF.
// Returns the bytes read (0 at EOF) or -1 with errno set.
[[nodiscard]] int64_t read_at(int fd, void* buffer, uint64_t offset, size_t count);

// The sector size of the device behind a descriptor: the device map's
// override for its file, else the block device's logical sector size
// (BLKSSZGET), else 512 for plain files.
uint16_t sector_size(int fd);

// Size in bytes of the file or block device; 0 when unknown.
uint64_t device_bytes(int fd);

}  // namespace vq::device
