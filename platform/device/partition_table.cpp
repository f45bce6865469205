#include "platform/device/partition_table.h"

#include <blkid/blkid.h>

#include <unistd.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "platform/bytes/byte_reader.h"
#include "platform/endian/little_endian.h"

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

// One entry of a boot record's partition table.
struct MbrEntry {
  uint8_t boot_indicator;
  uint8_t first_chs[3];
  uint8_t type;
  uint8_t last_chs[3];
  platform::Le32 relative_start;  // sectors from the record that describes it
  platform::Le32 sectors;
};
static_assert(sizeof(MbrEntry) == 16);

// A boot record of an extended partition's chain: its first entry is the
// logical partition, its second the link to the next record.
struct BootRecord {
  uint8_t code[446];
  MbrEntry entries[4];
  platform::Le16 signature;
};
static_assert(sizeof(BootRecord) == 512);

constexpr uint16_t kBootSignature = 0xAA55;

bool is_extended_type(uint8_t type) { return type == 0x05 || type == 0x0F || type == 0x85; }

// The record `link` sectors into the container, when it can be read and
// carries the boot signature.
std::optional<BootRecord> read_boot_record(int fd, uint16_t sector_size, uint64_t base, uint64_t link) {
  uint64_t sector = 0, offset = 0;
  if (platform::add_overflows(base, link, &sector) || platform::mul_overflows(sector, sector_size, &offset) ||
      offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
    return std::nullopt;
  uint8_t bytes[sizeof(BootRecord)];
  if (::pread(fd, bytes, sizeof bytes, static_cast<off_t>(offset)) != static_cast<ssize_t>(sizeof bytes))
    return std::nullopt;
  platform::ByteReader reader(bytes, sizeof bytes);
  const BootRecord record = reader.layout<BootRecord>(0);
  if (!reader.ok() || record.signature.get() != kBootSignature)
    return std::nullopt;
  return record;
}

// The relative start each boot record of an extended partition's chain
// gives its logical partition, by the partition's first byte. The chain is
// outside input: it is followed at most kMaxLogicals steps, never to a record
// already seen or outside the container.
std::map<uint64_t, uint64_t> logical_relative_starts(int fd, uint16_t sector_size, const PartitionDetails& container) {
  constexpr int kMaxLogicals = 256;
  std::map<uint64_t, uint64_t> starts;
  const uint64_t base = container.offset / sector_size, sectors = container.length / sector_size;
  std::set<uint64_t> seen;
  uint64_t link = 0;  // the record's place, in sectors from the container's start
  for (int i = 0; i < kMaxLogicals && link < sectors && seen.insert(link).second; ++i) {
    const std::optional<BootRecord> record = read_boot_record(fd, sector_size, base, link);
    if (!record)
      break;
    const MbrEntry& own = record->entries[0];
    const MbrEntry& next = record->entries[1];
    const uint32_t relative_start = own.relative_start.get();
    uint64_t first_sector = 0, first_byte = 0;
    if (own.type != 0 && relative_start != 0 && !platform::add_overflows(base + link, relative_start, &first_sector) &&
        !platform::mul_overflows(first_sector, sector_size, &first_byte))
      starts[first_byte] = relative_start;
    if (!is_extended_type(next.type))
      break;
    link = next.relative_start.get();
  }
  return starts;
}

void fill_hidden_sectors(int fd, uint16_t sector_size, PartitionLayout& layout) {
  std::map<uint64_t, uint64_t> logical_starts;
  for (const PartitionDetails& p : layout.partitions) {
    if (p.extended)
      logical_starts.merge(logical_relative_starts(fd, sector_size, p));
  }
  for (PartitionDetails& p : layout.partitions) {
    if (!p.logical) {
      p.hidden_sectors = p.offset / sector_size;
    } else if (const auto found = logical_starts.find(p.offset); found != logical_starts.end()) {
      p.hidden_sectors = found->second;
    }
  }
}

void read_entry_details(blkid_partition par, const std::string& table_type, PartitionDetails& d) {
  d.extended = blkid_partition_is_extended(par) != 0;
  d.logical = blkid_partition_is_logical(par) != 0;
  auto text = [](const char* s) { return s ? std::string(s) : std::string(); };
  if (table_type == "dos") {
    d.mbr_type = static_cast<unsigned>(blkid_partition_get_type(par)) & 0xFF;
    d.bootable = (blkid_partition_get_flags(par) & 0x80) != 0;
  } else if (table_type == "gpt") {
    d.type_guid = text(blkid_partition_get_type_string(par));
    d.uuid = text(blkid_partition_get_uuid(par));
    d.name = text(blkid_partition_get_name(par));
    d.attributes = blkid_partition_get_flags(par);
  }
}

}  // namespace

PartitionLayout read_partition_layout(int fd, uint16_t sector_size) {
  PartitionLayout layout;
  Probe probe(blkid_new_probe());
  if (!probe || blkid_probe_set_device(probe.get(), fd, 0, 0) != 0)
    return layout;
  blkid_probe_set_sectorsize(probe.get(), sector_size);
  blkid_probe_enable_superblocks(probe.get(), 0);
  blkid_probe_enable_partitions(probe.get(), 1);
  blkid_partlist list = blkid_probe_get_partitions(probe.get());
  blkid_parttable root = list ? blkid_partlist_get_table(list) : nullptr;
  const char* type = root ? blkid_parttable_get_type(root) : nullptr;
  if (!type)
    return layout;
  layout.type = type;
  if (const char* id = blkid_parttable_get_id(root))
    layout.id = id;
  const int count = blkid_partlist_numof_partitions(list);
  for (int i = 0; i < count; ++i) {
    blkid_partition par = blkid_partlist_get_partition(list, i);
    if (!par)
      continue;
    blkid_parttable owner = blkid_partition_get_table(par);
    if (owner && blkid_parttable_get_parent(owner))
      continue;  // a label inside a partition (BSD, Solaris, ...)
    PartitionDetails d;
    d.number = blkid_partition_get_partno(par);
    if (!byte_range(par, &d.offset, &d.length))
      continue;
    read_entry_details(par, layout.type, d);
    layout.partitions.push_back(std::move(d));
  }
  if (layout.type == "dos" && sector_size >= 512)
    fill_hidden_sectors(fd, sector_size, layout);
  return layout;
}

PartitionTable read_partition_table(int fd, uint16_t sector_size) {
  PartitionLayout layout = read_partition_layout(fd, sector_size);
  PartitionTable table;
  table.type = std::move(layout.type);
  for (const PartitionDetails& d : layout.partitions) {
    if (!d.extended)
      table.partitions.push_back({d.number, d.offset, d.length});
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
