#include "tools/krtool/disk_walk.h"

#include <algorithm>

#include "platform/device/device_io.h"
#include "platform/device/partition_table.h"

namespace krtool {

namespace {

constexpr char16_t kDisk[] = u"\\\\.\\PhysicalDrive0";

// The region search over [start, end): volume after volume, and what holds
// none as raw regions.
void search_region(EngineApi& api, controllerimpl* ctl, uint64_t start, uint64_t end, int partition,
                   std::vector<DiskVolume>* out) {
  while (start < end && !ctl->is_cancelled()) {
    uint64_t before = start;
    if (volume_handle* h = api.open_disk(0, &start, end, ctl))
      out->push_back({h, partition});
    if (start <= before)
      break;
  }
}

// A partition's volume starts in its first sector and may claim more than the
// partition holds; opened as a whole volume it is taken as it claims, as the
// system would mount it. Returns where the volume ends, or `start` when the
// first sector holds no usable boot sector.
uint64_t open_partition_volume(EngineApi& api, controllerimpl* ctl, uint64_t start, int partition,
                               std::vector<DiskVolume>* out) {
  uint64_t after = start;
  volume_handle* h = api.open_disk(0, &after, 0, ctl);
  if (!h)
    return start;
  // A boot sector with implausible numbers gives a raw region up to the
  // disk's end; the partition's own bounds are searched instead.
  if (api.fs_kind(h) == fs_kind_none || after <= start) {
    api.close_volume(h);
    return start;
  }
  out->push_back({h, partition});
  return after;
}

}  // namespace

std::vector<DiskVolume> open_disk_volumes(EngineApi& api, controllerimpl* ctl, uint64_t from) {
  std::vector<DiskVolume> volumes;
  vq::device::PartitionTable table;
  uint16_t sector = 0;
  uint64_t disk_bytes = 0;
  {
    vq::platform::UniqueFd disk = vq::device::open_device(kDisk, false);
    if (!disk.valid())
      return volumes;
    sector = vq::device::sector_size(disk.get());
    disk_bytes = vq::device::device_bytes(disk.get());
    table = vq::device::read_partition_table(disk.get(), sector);
  }
  for (const vq::device::DiskRegion& region : vq::device::disk_regions(table, disk_bytes, sector)) {
    uint64_t end = region.offset + region.length;
    if (end <= from || ctl->is_cancelled())
      continue;
    uint64_t start = std::max(region.offset, from);
    if (region.partition && start == region.offset)
      start = open_partition_volume(api, ctl, start, region.partition, &volumes);
    search_region(api, ctl, start, end, region.partition, &volumes);
  }
  return volumes;
}

}  // namespace krtool
