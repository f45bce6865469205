// Construction of the volume objects of each file system. The boot-sector
// search and the open entries build volumes only through these functions;
// each file system's folder supplies its own. All return null when memory
// runs out.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/recover_impl.h"

namespace kr {

std::unique_ptr<recover_impl> make_ntfs_volume(int fd, std::shared_ptr<_boot_sector> boot, uint64_t start, bool deep);
// kind: 2 FAT16, 3 FAT32.
std::unique_ptr<recover_impl> make_fat_volume(int kind, int fd, std::shared_ptr<_boot_sector> boot, uint64_t start,
                                              bool deep);
std::unique_ptr<recover_impl> make_exfat_volume(int fd, std::shared_ptr<_boot_sector> boot, uint64_t start, bool deep);
// A region without a file system: its scan is the deep scan alone.
std::unique_ptr<recover_impl> make_raw_volume(int fd, uint64_t sector_count, uint16_t sector_size, uint64_t start);

// Dispatches on the kind (2-5); null for any other.
std::unique_ptr<recover_impl> make_volume(int kind, int fd, std::shared_ptr<_boot_sector> boot, uint64_t start,
                                          bool deep);

// A folder record of the file system's own type, marked as a directory, for
// folders rebuilt from former paths (recycle bin). Null for other kinds.
std::shared_ptr<tagFolderInfo> make_ntfs_path_folder();
std::shared_ptr<tagFolderInfo> make_fat_path_folder();
std::shared_ptr<tagFolderInfo> make_exfat_path_folder();
std::shared_ptr<tagFolderInfo> make_path_folder(int kind);

}  // namespace kr
