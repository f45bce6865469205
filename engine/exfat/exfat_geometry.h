// The geometry of an exFAT volume, parsed once from its boot sector and
// validated, so the scan can trust every shift, offset and cluster number it
// derives from it.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/boot_sector.h"
#include "engine/core/result.h"

namespace kr {

struct exfat_geometry {
  unsigned bytes_per_sector_shift = 9;  // 9..12
  unsigned sectors_per_cluster_shift = 0;
  uint32_t sector_bytes = 512;
  uint32_t cluster_bytes = 512;  // at most 32 MiB
  uint64_t volume_sectors = 0;
  uint64_t fat_offset = 0;     // bytes from the volume start
  uint64_t fat_bytes = 0;      // the FAT's length by the boot sector; holds every cluster's entry
  uint64_t heap_offset = 0;    // cluster 2, bytes from the volume start
  uint32_t cluster_count = 0;  // valid cluster numbers are [2, cluster_count + 2)
  uint32_t root_cluster = 0;

  uint64_t cluster_end() const { return uint64_t{cluster_count} + 2; }
  uint64_t volume_bytes() const { return volume_sectors << bytes_per_sector_shift; }
  // Bytes from the volume start to a cluster; none below cluster 2 or when
  // the sum would not fit 64 bits.
  std::optional<uint64_t> cluster_offset(uint64_t cluster) const;
};

// Parses and validates; the error (corrupt) names the field at fault.
Result<exfat_geometry> parse_exfat_geometry(const _boot_sector& boot);

}  // namespace kr
