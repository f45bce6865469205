// Small stateless helpers several scanners share: FAT cluster arithmetic,
// reading a FAT, the decoders of FAT directory entries, the plausibility test
// of a block of directory entries, and the time-text formatters of the result
// records. None keeps state; the name decoders leave their output unchanged
// on a rejected character, the offset functions answer 0 for "no location".
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/boot_sector.h"

namespace kr {

// Absolute byte offset of a cluster; 0 for a missing boot sector, a cluster
// below 2, or arithmetic that does not fit 64 bits. The FAT16 root region is
// sized from the boot sector's root-entry count.
uint64_t fat16_cluster_offset(const _boot_sector* boot, uint64_t cluster, uint64_t volume_start);
uint64_t fat32_cluster_offset(const _boot_sector* boot, uint64_t cluster, uint64_t volume_start);

// Reads the first FAT (fat_sectors x bytes_per_sector bytes) into the buffer;
// true only when all of it was read.
bool read_fat_table(int fd, uint32_t fat_sectors, uint16_t bytes_per_sector, uint16_t reserved_sectors,
                    uint64_t volume_start, void* buffer, uint64_t capacity);
bool read_fat16_table(int fd, const _boot_sector* boot, uint64_t volume_start, void* buffer, uint64_t capacity);
bool read_fat32_table(int fd, const _boot_sector* boot, uint64_t volume_start, void* buffer, uint64_t capacity);

// Puts the 13 characters of one long-name entry in front of `name`.
void prepend_lfn_entry(std::u16string& name, const uint8_t* entry);
// Replaces `name` by the entry's 8.3 name, decoded from the OEM code page
// ("#" for the first character of a deleted entry) and lower-cased as the
// entry's case flags say.
void decode_short_name(std::u16string& name, const uint8_t* entry);
// Replaces base and extension by the entry's two name parts, decoded the same
// way (the extension always lower-cased).
void split_short_name(std::u16string& base, std::u16string& extension, const uint8_t* entry);

// True when at least one entry is a plausible file, folder or label entry and
// none is implausible. `length` is a multiple of 32.
bool validate_dir_entries(const uint8_t* entries, uint32_t length, uint32_t cluster_limit);

// "yyyy/mm/dd hh:mm:ss" (or the date alone) into 20 units; nothing for date 0.
void fat_time_text(char16_t* out, uint16_t date, uint16_t time, uint8_t hundredths);
// FILETIME in local time; nothing for 0.
void filetime_text(char16_t* out, uint64_t filetime);

// The forbidden name characters of FAT and NTFS names.
bool is_forbidden_name_char(uint32_t c);

}  // namespace kr
