// A disk's first bytes as the partition table reader sees them: the input is
// the whole disk (in a memory file), read as a disk of 512-byte and of
// 4096-byte sectors, with the MBR chain of logical partitions followed by
// our own reader; then the disk is cut into regions.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/device/partition_table.h"

namespace {

// The regions of a disk lie inside it in order of their offsets, and no
// stretch between partitions overlaps what comes before it.
void check_regions(const vq::device::PartitionTable& table, uint64_t disk_bytes, uint16_t sector_size) {
  uint64_t previous_offset = 0, previous_end = 0;
  for (const vq::device::DiskRegion& r : vq::device::disk_regions(table, disk_bytes, sector_size)) {
    if (r.length == 0 || r.offset + r.length > disk_bytes || r.offset < previous_offset ||
        (r.partition == 0 && r.offset < previous_end))
      abort();
    previous_offset = r.offset;
    if (r.offset + r.length > previous_end)
      previous_end = r.offset + r.length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("disk", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    abort();
  for (const uint16_t sector_size : {uint16_t{512}, uint16_t{4096}}) {
    static_cast<void>(vq::device::read_partition_layout(fd, sector_size));
    check_regions(vq::device::read_partition_table(fd, sector_size), size, sector_size);
  }
  return 0;
}
