#include "engine/core/boot_sector.h"

#include <initializer_list>

#include "engine/kr_api.h"

namespace kr {

uint32_t sectors_per_cluster(int8_t code) {
  if (code >= 1)
    return static_cast<uint32_t>(code);
  if (static_cast<uint8_t>(code) == 0x80)
    return 128;
  int shift = -static_cast<int>(code);
  return shift < 32 ? (uint32_t{1} << shift) : 0;
}

uint64_t ntfs_record_bytes(int8_t code, uint64_t cluster_bytes) {
  if (code < 0) {
    int shift = -static_cast<int>(code);
    return shift < 32 ? (uint64_t{1} << shift) : 0;
  }
  uint64_t bytes = 0;
  return mul_overflows(static_cast<uint64_t>(code), cluster_bytes, &bytes) ? 0 : bytes;
}

namespace {

bool sector_size_ok(uint64_t bps) { return bps >= 512 && bps <= 4096 && is_power_of_two(bps); }

bool ntfs_plausible(const ntfs_boot_sector& b) {
  uint64_t bps = b.bytes_per_sector.get();
  uint64_t spc = sectors_per_cluster(static_cast<int8_t>(b.sectors_per_cluster));
  if (!sector_size_ok(bps) || spc == 0)
    return false;
  uint64_t cluster = bps * spc;
  if (!is_power_of_two(cluster) || cluster > (uint64_t{2} << 20))
    return false;
  for (int8_t code : {b.clusters_per_record, b.clusters_per_index}) {
    uint64_t bytes = ntfs_record_bytes(code, cluster);
    if (!is_power_of_two(bytes) || bytes < 256 || bytes > 65536)
      return false;
  }
  uint64_t total = b.total_sectors.get();
  return total > 0 && b.mft_cluster.get() < total / spc;
}

bool fat_plausible(int kind, const _boot_sector& boot) {
  const fat_bpb& b = boot.fat();
  uint64_t bps = b.bytes_per_sector.get();
  uint64_t spc = sectors_per_cluster(static_cast<int8_t>(b.sectors_per_cluster));
  if (!sector_size_ok(bps) || spc == 0 || spc > 128 || b.fat_count == 0 || b.reserved_sectors.get() == 0)
    return false;
  uint64_t total = boot_total_sectors(kind, boot);
  uint64_t fat_sectors = kind == fs_kind_fat32 ? boot.fat32().sectors_per_fat32.get() : b.sectors_per_fat16.get();
  uint64_t root_sectors = kind == fs_kind_fat32 ? 0 : (uint64_t{b.root_entries.get()} * 32 + bps - 1) / bps;
  uint64_t data_start = b.reserved_sectors.get() + b.fat_count * fat_sectors + root_sectors;
  if (fat_sectors == 0 || total <= data_start)
    return false;
  uint64_t clusters = (total - data_start) / spc;
  uint64_t entry_bytes = kind == fs_kind_fat32 ? 4 : 2;
  // The table must hold an entry for every cluster (and the two reserved).
  return clusters > 0 && fat_sectors * bps / entry_bytes >= clusters + 2;
}

bool exfat_plausible(const exfat_boot_sector& b) {
  unsigned bps_shift = b.bytes_per_sector_shift;
  unsigned spc_shift = b.sectors_per_cluster_shift;
  if (bps_shift < 9 || bps_shift > 12 || bps_shift + spc_shift > 25)
    return false;
  uint64_t length = b.volume_length.get();
  uint64_t fat_offset = b.fat_offset.get(), fat_length = b.fat_length.get();
  uint64_t heap = b.cluster_heap_offset.get(), count = b.cluster_count.get();
  uint64_t root = b.root_cluster.get();
  if (count == 0 || fat_length == 0 || fat_offset + fat_length > heap)
    return false;
  if ((fat_length << bps_shift) / 4 < count + 2)
    return false;
  if (heap + (count << spc_shift) > length)
    return false;
  return root >= 2 && root < count + 2;
}

}  // namespace

bool geometry_plausible(int kind, const _boot_sector& boot) {
  switch (kind) {
    case fs_kind_ntfs: return ntfs_plausible(boot.ntfs());
    case fs_kind_fat16:
    case fs_kind_fat32: return fat_plausible(kind, boot);
    case fs_kind_exfat: return exfat_plausible(boot.exfat());
    default: return false;
  }
}

uint64_t boot_total_sectors(int kind, const _boot_sector& boot) {
  switch (kind) {
    case fs_kind_ntfs: return boot.ntfs().total_sectors.get();
    case fs_kind_exfat: return boot.exfat().volume_length.get();
    case fs_kind_fat32: return boot.fat().total_sectors32.get();
    case fs_kind_fat16: {
      uint64_t total = boot.fat().total_sectors32.get();
      return total ? total : boot.fat().total_sectors16.get();
    }
    default: return 0;
  }
}

uint64_t boot_volume_bytes(int kind, const _boot_sector& boot) {
  uint64_t bps = 0;
  switch (kind) {
    case fs_kind_ntfs: bps = boot.ntfs().bytes_per_sector.get(); break;
    case fs_kind_fat16:
    case fs_kind_fat32: bps = boot.fat().bytes_per_sector.get(); break;
    case fs_kind_exfat:
      if (boot.exfat().bytes_per_sector_shift > 32)
        return 0;
      bps = uint64_t{1} << boot.exfat().bytes_per_sector_shift;
      break;
    default: return 0;
  }
  uint64_t bytes = 0;
  return mul_overflows(bps, boot_total_sectors(kind, boot), &bytes) ? 0 : bytes;
}

}  // namespace kr
