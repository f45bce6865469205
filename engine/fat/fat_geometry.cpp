#include "engine/fat/fat_geometry.h"

#include <string>

#include "engine/fat/fat_raw.h"
#include "engine/kr_api.h"

namespace kr {

uint64_t fat_total_sectors(int kind, const _boot_sector& boot) {
  uint64_t total = boot.fat().total_sectors32.get();
  if (kind == fs_kind_fat16 && total == 0)
    total = boot.fat().total_sectors16.get();
  return total;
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
  g.total_sectors = fat_total_sectors(kind, boot);
  uint64_t root_sectors = 0;
  if (kind == fs_kind_fat16) {
    root_sectors = (uint64_t{b.root_entries.get()} * kFatDirEntryBytes + g.bytes_per_sector - 1) / g.bytes_per_sector;
    g.root_region_offset = (g.reserved_sectors + g.fat_sectors * g.fat_count) * g.bytes_per_sector;
    g.root_region_bytes = root_sectors * g.bytes_per_sector;
  }
  uint64_t data_start = g.reserved_sectors + g.fat_sectors * g.fat_count + root_sectors;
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

}  // namespace kr
