// The geometry of a FAT16 or FAT32 volume, parsed once from its boot sector
// and validated, so the scan can trust every divisor, offset and cluster
// number it derives from it; and the reading of the first FAT it locates.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/boot_sector.h"
#include "engine/core/fat_table.h"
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
  uint64_t data_offset = 0;         // cluster 2, bytes from the volume start
  uint64_t cluster_count = 0;       // data clusters; valid numbers are [2, cluster_count + 2)
  uint32_t cluster_limit = 0;       // total sectors / sectors per cluster (directory-entry test)

  bool valid_cluster(uint64_t cluster) const { return cluster >= 2 && cluster < cluster_count + 2; }
  uint64_t volume_bytes() const { return total_sectors * bytes_per_sector; }
  // Bytes from the volume start to the first FAT.
  uint64_t fat_offset() const { return uint64_t{reserved_sectors} * bytes_per_sector; }
  // Bytes from the volume start to a cluster; none below cluster 2 or when
  // the sum would not fit 64 bits.
  std::optional<uint64_t> cluster_offset(uint64_t cluster) const;
};

// Parses and validates; the error names the field at fault.
Result<fat_geometry> parse_fat_geometry(int kind, const _boot_sector& boot);

// The first FAT of a volume, read in one read as far as the volume's first
// `readable_bytes` hold it (the rest reads as the end of every chain).
// Errors: no_memory, or fat_unusable when the read comes back short.
Result<std::unique_ptr<fat_table>> read_first_fat(int fd, const fat_geometry& geometry, uint64_t volume_start,
                                                  uint64_t readable_bytes);

}  // namespace kr
