// File-system detection: which kind one boot sector is, and the search of a
// device region for the next usable boot sector, building the matching volume
// (or a raw region where nothing is recognised).
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/boot_sector.h"
#include "engine/kr_api.h"

namespace kr {

// 2 FAT16, 3 FAT32, 4 NTFS, 5 exFAT, 0 not a boot sector.
[[nodiscard]] int detect_fs(const uint8_t* sector512);

// Searches [*start, end) for a volume; `end` 0 means the descriptors address a
// whole volume and only its first sector counts. On return *start lies past
// what was found, so repeated calls walk a region volume by volume.
[[nodiscard]] volume_handle* find_boot_sector(int scan_fd, int recovery_fd, int preview_fd, uint64_t* start,
                                              uint64_t end, uint16_t sector_size, controllerimpl* controller);

// Whether a candidate fits the region and its root directory is plausible.
[[nodiscard]] bool verify_candidate(int fd, int kind, std::shared_ptr<_boot_sector> boot, uint64_t start, uint64_t end,
                                    uint16_t sector_size);

}  // namespace kr
