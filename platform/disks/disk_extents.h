// A disk's extents from its partition table: each partition (extended
// containers excepted: their logical partitions stand for them) as a data,
// EFI system or reserved extent, and each stretch between partitions as free
// space, in disk order. The extent that starts where a partition starts
// carries that partition's table entry, the container's included, and every
// extent inside an extended container says so. Pure; any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/device/partition_table.h"
#include "platform/disks/machine_disks.h"

namespace vq::disks {

// A layout without partitions gives one free extent over the whole disk when
// it has a table, and no extent at all when it has none (the caller looks
// for a volume on the whole disk then).
std::vector<DiskExtent> disk_extents(const device::PartitionLayout& layout, uint64_t disk_size, uint32_t sector_size);

// The extent type of a partition of a table of `table_type`.
int extent_type_of(const device::PartitionDetails& partition, const std::string& table_type);

}  // namespace vq::disks
