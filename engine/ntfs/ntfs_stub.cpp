#include "engine/core/fs_factory.h"

namespace kr {

std::unique_ptr<recover_impl> make_ntfs_volume(int, std::shared_ptr<_boot_sector>, uint64_t, bool) {
  return nullptr;
}
std::shared_ptr<tagFolderInfo> make_ntfs_path_folder() { return nullptr; }

}  // namespace kr
