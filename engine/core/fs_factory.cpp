#include "engine/core/fs_factory.h"

namespace kr {

std::unique_ptr<recover_impl> make_volume(int kind, int fd, std::shared_ptr<_boot_sector> boot, uint64_t start,
                                          bool deep) {
  switch (kind) {
    case fs_kind_ntfs: return make_ntfs_volume(fd, std::move(boot), start, deep);
    case fs_kind_fat16:
    case fs_kind_fat32: return make_fat_volume(kind, fd, std::move(boot), start, deep);
    case fs_kind_exfat: return make_exfat_volume(fd, std::move(boot), start, deep);
    default: return nullptr;
  }
}

std::shared_ptr<tagFolderInfo> make_path_folder(int kind) {
  switch (kind) {
    case fs_kind_ntfs: return make_ntfs_path_folder();
    case fs_kind_fat16:
    case fs_kind_fat32: return make_fat_path_folder();
    case fs_kind_exfat: return make_exfat_path_folder();
    default: return nullptr;
  }
}

}  // namespace kr
