#include "engine/exfat/exfat_geometry.h"

#include <string>

#include "engine/core/fat_table.h"
#include "engine/core/le.h"
#include "engine/kr_api.h"

namespace kr {

std::optional<uint64_t> exfat_geometry::cluster_offset(uint64_t cluster) const {
  return data_cluster_offset(heap_offset, cluster_bytes, cluster);
}

Result<exfat_geometry> parse_exfat_geometry(const _boot_sector& boot) {
  const exfat_boot_sector& b = boot.exfat();
  // The shared checks: sector and cluster shifts, a FAT before the heap that
  // holds every cluster's entry, a heap inside the volume, a root cluster
  // inside the heap.
  if (!geometry_plausible(fs_kind_exfat, boot))
    return make_error(ErrorKind::corrupt, "exfat boot sector: implausible geometry, sector shift " +
                                              std::to_string(b.bytes_per_sector_shift));
  exfat_geometry g;
  g.bytes_per_sector_shift = b.bytes_per_sector_shift;
  g.sectors_per_cluster_shift = b.sectors_per_cluster_shift;
  g.sector_bytes = uint32_t{1} << g.bytes_per_sector_shift;
  g.cluster_bytes = uint32_t{1} << (g.bytes_per_sector_shift + g.sectors_per_cluster_shift);
  g.volume_sectors = b.volume_length.get();
  g.fat_offset = uint64_t{b.fat_offset.get()} << g.bytes_per_sector_shift;
  g.fat_bytes = uint64_t{b.fat_length.get()} << g.bytes_per_sector_shift;
  g.heap_offset = uint64_t{b.cluster_heap_offset.get()} << g.bytes_per_sector_shift;
  g.cluster_count = b.cluster_count.get();
  g.root_cluster = b.root_cluster.get();
  return g;
}

}  // namespace kr
