#include "engine/ntfs/ntfs_geometry.h"

#include <string>

#include "engine/core/le.h"
#include "engine/kr_api.h"

namespace kr::ntfs {

std::optional<uint64_t> ntfs_geometry::cluster_offset(uint64_t cluster) const {
  uint64_t offset = 0;
  if (mul_overflows(cluster, cluster_bytes, &offset))
    return std::nullopt;
  return offset;
}

Result<ntfs_geometry> parse_ntfs_geometry(const _boot_sector& boot) {
  const ntfs_boot_sector& b = boot.ntfs();
  // The shared checks: sector and cluster sizes, record and index block
  // sizes, and an MFT inside the volume.
  if (!geometry_plausible(fs_kind_ntfs, boot))
    return make_error(ErrorKind::corrupt, "ntfs boot sector: implausible geometry, bytes per sector " +
                                              std::to_string(b.bytes_per_sector.get()));
  ntfs_geometry g;
  g.bytes_per_sector = b.bytes_per_sector.get();
  g.sectors_per_cluster = sectors_per_cluster(static_cast<int8_t>(b.sectors_per_cluster));
  g.cluster_bytes = g.bytes_per_sector * g.sectors_per_cluster;
  g.record_size = static_cast<uint32_t>(ntfs_record_bytes(b.clusters_per_record, g.cluster_bytes));
  g.index_block_size = static_cast<uint32_t>(ntfs_record_bytes(b.clusters_per_index, g.cluster_bytes));
  g.total_sectors = b.total_sectors.get();
  g.total_clusters = g.total_sectors / g.sectors_per_cluster;
  g.mft_cluster = b.mft_cluster.get();
  g.volume_bytes = boot_volume_bytes(fs_kind_ntfs, boot);
  return g;
}

}  // namespace kr::ntfs
