// The geometry of a FAT16 or FAT32 volume, parsed once from its boot sector
// and validated, so the scan can trust every divisor, offset and cluster
// number it derives from it.
#pragma once

#include <cstdint>

#include "engine/core/boot_sector.h"
#include "engine/core/result.h"

namespace kr {

struct fat_geometry {
  int kind = 0;                      // 2 FAT16, 3 FAT32
  uint32_t bytes_per_sector = 0;     // 512..4096, a power of two
  uint32_t sectors_per_cluster = 0;  // 1..128
  uint32_t cluster_bytes = 0;
  uint32_t reserved_sectors = 0;
  uint32_t fat_count = 0;
  uint64_t fat_sectors = 0;  // one FAT
  uint64_t fat_bytes = 0;    // one FAT, fits a single read
  uint64_t total_sectors = 0;
  uint32_t root_cluster = 0;        // FAT32: first cluster of the root directory
  uint64_t root_region_offset = 0;  // FAT16: root region, bytes from the volume start
  uint64_t root_region_bytes = 0;   // FAT16: root entries x 32, rounded up to whole sectors
  uint64_t cluster_count = 0;       // data clusters; valid numbers are [2, cluster_count + 2)
  uint32_t cluster_limit = 0;       // total sectors / sectors per cluster (directory-entry test)

  bool valid_cluster(uint64_t cluster) const { return cluster >= 2 && cluster < cluster_count + 2; }
  uint64_t volume_bytes() const { return total_sectors * bytes_per_sector; }
};

// The total sectors of a FAT volume: FAT32 the 32-bit field; FAT16 the 32-bit
// field unless it is 0, then the 16-bit field.
uint64_t fat_total_sectors(int kind, const _boot_sector& boot);

// Parses and validates; the error names the field at fault.
Result<fat_geometry> parse_fat_geometry(int kind, const _boot_sector& boot);

}  // namespace kr
