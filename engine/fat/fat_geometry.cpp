#include "engine/fat/fat_geometry.h"

#include <algorithm>
#include <string>

#include "engine/core/allocation.h"
#include "engine/core/volume_io.h"
#include "engine/fat/fat_raw.h"
#include "engine/kr_api.h"

namespace kr {

std::optional<uint64_t> fat_geometry::cluster_offset(uint64_t cluster) const {
  return data_cluster_offset(data_offset, cluster_bytes, cluster);
}

namespace {

Error corrupt(const std::string& what, uint64_t value) {
  return make_error(ErrorKind::corrupt, "fat boot sector: " + what + " " + std::to_string(value));
}

}  // namespace

Result<fat_geometry> parse_fat_geometry(int kind, const _boot_sector& boot) {
  if (kind != fs_kind_fat16 && kind != fs_kind_fat32)
    return corrupt("kind", static_cast<uint64_t>(kind));
  // The shared checks: sector and cluster sizes, FAT count and size, a data
  // area, and a FAT holding an entry for every cluster.
  if (!geometry_plausible(kind, boot))
    return corrupt("implausible geometry, bytes per sector", boot.fat().bytes_per_sector.get());
  const fat_bpb& b = boot.fat();
  fat_geometry g;
  g.kind = kind;
  g.bytes_per_sector = b.bytes_per_sector.get();
  g.sectors_per_cluster = sectors_per_cluster(static_cast<int8_t>(b.sectors_per_cluster));
  g.cluster_bytes = g.bytes_per_sector * g.sectors_per_cluster;
  g.reserved_sectors = b.reserved_sectors.get();
  g.fat_count = b.fat_count;
  g.fat_sectors = kind == fs_kind_fat32 ? boot.fat32().sectors_per_fat32.get() : b.sectors_per_fat16.get();
  g.fat_bytes = g.fat_sectors * g.bytes_per_sector;
  g.total_sectors = boot_total_sectors(kind, boot);
  uint64_t root_sectors = 0;
  if (kind == fs_kind_fat16) {
    root_sectors = (uint64_t{b.root_entries.get()} * kFatDirEntryBytes + g.bytes_per_sector - 1) / g.bytes_per_sector;
    g.root_region_offset = (g.reserved_sectors + g.fat_sectors * g.fat_count) * g.bytes_per_sector;
    g.root_region_bytes = root_sectors * g.bytes_per_sector;
  }
  // The FAT16 root region follows the FATs; its size comes from its entry
  // count. Clusters follow the root region (FAT32: the FATs).
  uint64_t data_start = g.reserved_sectors + g.fat_sectors * g.fat_count + root_sectors;
  g.data_offset = data_start * g.bytes_per_sector;
  g.cluster_count = (g.total_sectors - data_start) / g.sectors_per_cluster;
  uint64_t limit = g.total_sectors / g.sectors_per_cluster;
  g.cluster_limit = limit > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(limit);
  // The whole first FAT is read at once.
  if (g.fat_bytes > UINT32_MAX)
    return corrupt("FAT too large to read, sectors per FAT", g.fat_sectors);
  if (kind == fs_kind_fat32) {
    g.root_cluster = boot.fat32().root_cluster.get();
    if (!g.valid_cluster(g.root_cluster))
      return corrupt("root cluster", g.root_cluster);
  }
  return g;
}

Result<std::unique_ptr<fat_table>> read_first_fat(int fd, const fat_geometry& geometry, uint64_t volume_start,
                                                  uint64_t readable_bytes) {
  const fat_entry_format& format = geometry.kind == fs_kind_fat32 ? kFat32Entries : kFat16Entries;
  if (geometry.fat_offset() >= readable_bytes)
    return make_error(ErrorKind::fat_unusable, "FAT beyond the device's end");
  const uint64_t table_bytes = std::min(geometry.fat_bytes, readable_bytes - geometry.fat_offset());
  Result<std::unique_ptr<fat_table>> made =
      make_unique_checked<fat_table>(allocation_site::fat, format, geometry.cluster_count, table_bytes);
  if (!made)
    return made.error();
  std::unique_ptr<fat_table> table = std::move(*made);
  if (!table->valid())
    return make_error(ErrorKind::no_memory, "FAT of " + std::to_string(table_bytes) + " bytes");
  uint64_t offset = 0;
  if (add_overflows(volume_start, geometry.fat_offset(), &offset) ||
      read_at(fd, table->data(), offset, static_cast<uint32_t>(table_bytes)) != static_cast<int64_t>(table_bytes))
    return make_error(ErrorKind::fat_unusable, "FAT of " + std::to_string(table_bytes) + " bytes unreadable");
  return table;
}

}  // namespace kr
