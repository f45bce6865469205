#include "platform/device/partition_table.h"

#include <blkid/blkid.h>

#include <algorithm>
#include <memory>

namespace vq::device {

namespace {

struct ProbeDeleter {
  void operator()(blkid_struct_probe* probe) const { blkid_free_probe(probe); }
};
using Probe = std::unique_ptr<blkid_struct_probe, ProbeDeleter>;

// libblkid counts partition places in 512-byte units whatever the sector size.
constexpr uint64_t kBlkidUnit = 512;

bool byte_range(blkid_partition par, uint64_t* offset, uint64_t* length) {
  blkid_loff_t start = blkid_partition_get_start(par), size = blkid_partition_get_size(par);
  if (start < 0 || size <= 0)
    return false;
  uint64_t s = static_cast<uint64_t>(start), n = static_cast<uint64_t>(size);
  if (s > UINT64_MAX / kBlkidUnit || n > UINT64_MAX / kBlkidUnit)
    return false;
  *offset = s * kBlkidUnit;
  *length = n * kBlkidUnit;
  return *length <= UINT64_MAX - *offset;
}

}  // namespace

PartitionTable read_partition_table(int fd, uint16_t sector_size) {
  PartitionTable table;
  Probe probe(blkid_new_probe());
  if (!probe || blkid_probe_set_device(probe.get(), fd, 0, 0) != 0)
    return table;
  blkid_probe_set_sectorsize(probe.get(), sector_size);
  blkid_probe_enable_superblocks(probe.get(), 0);
  blkid_probe_enable_partitions(probe.get(), 1);
  blkid_partlist list = blkid_probe_get_partitions(probe.get());
  blkid_parttable root = list ? blkid_partlist_get_table(list) : nullptr;
  const char* type = root ? blkid_parttable_get_type(root) : nullptr;
  if (!type)
    return table;
  table.type = type;
  int count = blkid_partlist_numof_partitions(list);
  for (int i = 0; i < count; ++i) {
    blkid_partition par = blkid_partlist_get_partition(list, i);
    if (!par || blkid_partition_is_extended(par))
      continue;
    blkid_parttable owner = blkid_partition_get_table(par);
    if (owner && blkid_parttable_get_parent(owner))
      continue;  // a label inside a partition (BSD, Solaris, ...)
    Partition p;
    p.number = blkid_partition_get_partno(par);
    if (byte_range(par, &p.offset, &p.length))
      table.partitions.push_back(p);
  }
  return table;
}

std::vector<DiskRegion> disk_regions(const PartitionTable& table, uint64_t disk_bytes, uint16_t sector_size) {
  std::vector<DiskRegion> partitions;
  for (const Partition& p : table.partitions) {
    if (p.offset < disk_bytes && p.length > 0)
      partitions.push_back({p.offset, std::min(p.length, disk_bytes - p.offset), p.number});
  }
  std::stable_sort(partitions.begin(), partitions.end(),
                   [](const DiskRegion& a, const DiskRegion& b) { return a.offset < b.offset; });
  const uint64_t sector = sector_size ? sector_size : 512;
  std::vector<DiskRegion> regions;
  // Space from `from` to `to` that holds at least one whole sector.
  auto add_gap = [&](uint64_t from, uint64_t to) {
    uint64_t first = (from + sector - 1) / sector * sector, last = to / sector * sector;
    if (first < last)
      regions.push_back({first, last - first, 0});
  };
  uint64_t covered = 0;  // everything before this belongs to a partition
  for (const DiskRegion& p : partitions) {
    if (p.offset > covered)
      add_gap(covered, p.offset);
    regions.push_back(p);
    covered = std::max(covered, p.offset + p.length);
  }
  if (covered < disk_bytes)
    add_gap(covered, disk_bytes);
  return regions;
}

}  // namespace vq::device
