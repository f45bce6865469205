#include "platform/disks/disk_extents.h"

#include <algorithm>

namespace vq::disks {

namespace {

constexpr char kGptEfiSystem[] = "c12a7328-f81f-11d2-ba4b-00a0c93ec93b";
constexpr char kGptMicrosoftReserved[] = "e3c9e316-0b5c-4db8-817d-f92df00215ae";
constexpr unsigned kMbrEfiSystem = 0xEF;

const device::PartitionDetails* find_partition(const device::PartitionLayout& layout, const device::DiskRegion& r) {
  for (const device::PartitionDetails& p : layout.partitions) {
    if (!p.extended && p.number == r.partition && p.offset == r.offset)
      return &p;
  }
  return nullptr;
}

}  // namespace

int extent_type_of(const device::PartitionDetails& partition, const std::string& table_type) {
  if (table_type == "gpt") {
    if (partition.type_guid == kGptEfiSystem)
      return kExtentEfiSystem;
    if (partition.type_guid == kGptMicrosoftReserved)
      return kExtentReserved;
    return kExtentData;
  }
  return partition.mbr_type == kMbrEfiSystem ? kExtentEfiSystem : kExtentData;
}

std::vector<DiskExtent> disk_extents(const device::PartitionLayout& layout, uint64_t disk_size, uint32_t sector_size) {
  std::vector<DiskExtent> extents;
  if (layout.type.empty() && layout.partitions.empty())
    return extents;
  device::PartitionTable table;
  table.type = layout.type;
  for (const device::PartitionDetails& p : layout.partitions) {
    if (!p.extended)
      table.partitions.push_back({p.number, p.offset, p.length});
  }
  const uint16_t sector = sector_size >= 512 && sector_size <= 65535 ? static_cast<uint16_t>(sector_size) : 512;
  // Free space ends where an extended container starts or ends, so that
  // each piece lies inside a container or outside all of them.
  std::vector<uint64_t> bounds;
  for (const device::PartitionDetails& p : layout.partitions) {
    if (p.extended)
      bounds.insert(bounds.end(), {p.offset, p.offset + p.length});
  }
  std::sort(bounds.begin(), bounds.end());
  for (const device::DiskRegion& region : device::disk_regions(table, disk_size, sector)) {
    const device::PartitionDetails* partition = region.partition ? find_partition(layout, region) : nullptr;
    uint64_t start = region.offset;
    const uint64_t end = region.offset + region.length;
    for (uint64_t bound : bounds) {
      if (partition || bound <= start || bound >= end)
        continue;
      extents.push_back({kExtentFree, start, bound - start});
      start = bound;
    }
    DiskExtent extent;
    extent.offset = start;
    extent.length = end - start;
    extent.type = partition ? extent_type_of(*partition, layout.type) : kExtentFree;
    extents.push_back(extent);
  }
  for (const device::PartitionDetails& p : layout.partitions) {
    for (DiskExtent& extent : extents) {
      if (p.extended && extent.offset >= p.offset && extent.offset - p.offset < p.length)
        extent.in_extended_container = true;
    }
    for (DiskExtent& extent : extents) {
      if (extent.offset == p.offset && !extent.partition) {
        extent.partition = p;
        break;
      }
    }
  }
  return extents;
}

}  // namespace vq::disks
