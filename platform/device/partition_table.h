// The partition table of a disk, read with libblkid: an MBR (primary
// partitions and the logical ones of an extended partition) or a GPT. With
// it a host can look at each partition as a region of its own and at the
// space the table leaves between them, instead of walking the disk from
// volume to volume, where a volume that claims more than its partition holds
// would hide the partition after it.
//
// Stateless; any thread. The descriptor is only read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vq::device {

struct Partition {
  int number = 0;       // as the table numbers it: MBR 1-4 primary, 5.. logical
  uint64_t offset = 0;  // bytes from the start of the disk
  uint64_t length = 0;  // bytes
  bool operator==(const Partition&) const = default;
};

struct PartitionTable {
  std::string type;  // "dos" (MBR) or "gpt"; empty when the disk has none
  // In table order. Extended partitions (containers of the logical ones) and
  // the partitions of labels nested inside a partition are left out.
  std::vector<Partition> partitions;
};

// Reads the table of the disk behind `fd`, whose logical sectors hold
// `sector_size` bytes. A disk without a table, or whose table cannot be read,
// gives an empty type and no partitions; a disk whose first sector is a
// volume's boot sector has no table.
PartitionTable read_partition_table(int fd, uint16_t sector_size);

// All the table says of one partition, for describing a disk to the user.
struct PartitionDetails {
  int number = 0;
  uint64_t offset = 0;  // bytes from the start of the disk
  uint64_t length = 0;
  bool extended = false;  // MBR: a container of logical partitions
  bool logical = false;   // MBR: a partition inside the container
  unsigned mbr_type = 0;  // MBR: the type byte
  bool bootable = false;  // MBR: the boot indicator is set
  // MBR: the sectors between the boot record that describes the partition
  // and its first sector (the disk's start for a primary partition).
  uint64_t hidden_sectors = 0;
  std::string type_guid;    // GPT: lower-case GUID text without braces
  std::string uuid;         // GPT: the partition's own GUID, likewise
  std::string name;         // GPT: UTF-8
  uint64_t attributes = 0;  // GPT: attribute bits
};

struct PartitionLayout {
  std::string type;  // "dos", "gpt" or empty, as for read_partition_table
  // The table's identity: the GPT disk GUID, or the MBR signature as eight
  // lower-case hex digits.
  std::string id;
  // In table order; extended containers included, nested labels left out.
  std::vector<PartitionDetails> partitions;
};

// The table of the disk behind `fd` with everything it says; the same
// partitions as read_partition_table plus the extended containers.
PartitionLayout read_partition_layout(int fd, uint16_t sector_size);

// A stretch of the disk: one partition, or space that no partition covers.
struct DiskRegion {
  uint64_t offset = 0;
  uint64_t length = 0;
  int partition = 0;  // the partition's number; 0 for space between partitions
  bool operator==(const DiskRegion&) const = default;
};

// The disk as regions in order of their offsets: each partition cut at the
// disk's end (one that starts beyond it is left out), and each stretch no
// partition covers, from whole sectors, as a region of its own. Partitions
// that overlap stay whole, each its own region. Without partitions: the whole
// disk as one region.
std::vector<DiskRegion> disk_regions(const PartitionTable& table, uint64_t disk_bytes, uint16_t sector_size);

}  // namespace vq::device
