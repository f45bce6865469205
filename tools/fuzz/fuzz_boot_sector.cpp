// A boot sector from the medium: recognised, its geometry checked and
// parsed for every kind, and a volume built on it asked where its clusters
// lie.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/core/boot_sector.h"
#include "engine/core/detect.h"
#include "engine/core/fs_factory.h"
#include "engine/exfat/exfat_geometry.h"
#include "engine/fat/fat_geometry.h"
#include "engine/kr_api.h"
#include "engine/ntfs/ntfs_geometry.h"

namespace {

void offsets_of(const kr::recover_impl& volume) {
  for (uint64_t cluster : {uint64_t{0}, uint64_t{2}, uint64_t{3}, uint64_t{0xFFFFFFFF}, UINT64_MAX})
    static_cast<void>(volume.cluster_offset(cluster));
  static_cast<void>(volume.volume_bytes());
  static_cast<void>(volume.cluster_bytes());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(kr::_boot_sector))
    return 0;
  auto boot = std::make_shared<kr::_boot_sector>();
  std::memcpy(boot->bytes, data, sizeof boot->bytes);
  static_cast<void>(kr::detect_fs(boot->bytes));
  for (int kind : {fs_kind_fat16, fs_kind_fat32, fs_kind_ntfs, fs_kind_exfat}) {
    static_cast<void>(kr::geometry_plausible(kind, *boot));
    static_cast<void>(kr::boot_volume_bytes(kind, *boot));
    // The volume start comes from the input too: offsets must not wrap.
    uint64_t start = size >= 520 ? kr::load_le64(data + 512) : 0;
    if (std::unique_ptr<kr::recover_impl> volume = kr::make_volume(kind, 0, boot, start, false))
      offsets_of(*volume);
  }
  for (int kind : {fs_kind_fat16, fs_kind_fat32}) {
    if (auto g = kr::parse_fat_geometry(kind, *boot))
      static_cast<void>(g->cluster_offset(g->cluster_count + 1));
  }
  if (auto g = kr::parse_exfat_geometry(*boot))
    static_cast<void>(g->cluster_offset(g->cluster_end() - 1));
  if (auto g = kr::ntfs::parse_ntfs_geometry(*boot))
    static_cast<void>(g->cluster_offset(g->total_clusters));
  return 0;
}
