// The geometry of an NTFS volume, parsed once from its boot sector and
// validated, so the scan can trust every size, divisor and offset it derives
// from it. Clusters count from the volume's first sector.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/boot_sector.h"
#include "engine/core/result.h"

namespace kr::ntfs {

struct ntfs_geometry {
  uint32_t bytes_per_sector = 512;  // 512..4096, a power of two
  uint32_t sectors_per_cluster = 0;
  uint32_t cluster_bytes = 0;        // at most 2 MiB
  uint32_t record_size = 1024;       // bytes per FILE record, 256..65536
  uint32_t index_block_size = 4096;  // bytes per index block, 256..65536
  uint64_t total_sectors = 0;
  uint64_t total_clusters = 0;
  uint64_t mft_cluster = 0;  // inside the volume
  uint64_t volume_bytes = 0;

  // Bytes from the volume start to a cluster; none when the product would
  // not fit 64 bits.
  std::optional<uint64_t> cluster_offset(uint64_t cluster) const;
};

// Parses and validates; the error (corrupt) names the field at fault.
Result<ntfs_geometry> parse_ntfs_geometry(const _boot_sector& boot);

}  // namespace kr::ntfs
