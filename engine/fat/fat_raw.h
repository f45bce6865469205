// On-disk layout of FAT16/FAT32 directory entries and the values that give
// their bytes and FAT entries a meaning. Layouts and constants only; the
// parsed model lives in fat_geometry.h and fat_records.h.
#pragma once

#include <cstdint>

#include "engine/core/le.h"

namespace kr {

// One 32-byte short-name (8.3) directory entry.
struct fat_dir_entry {
  uint8_t name[8];            // 0x00 first byte 0xE5: deleted, 0x00: never used
  uint8_t extension[3];       // 0x08
  uint8_t attributes;         // 0x0B
  uint8_t case_flags;         // 0x0C 0x08 name lower case, 0x10 extension lower case
  uint8_t create_hundredths;  // 0x0D
  Le16 create_time;           // 0x0E
  Le16 create_date;           // 0x10
  Le16 access_date;           // 0x12
  Le16 first_cluster_high;    // 0x14 FAT32 only
  Le16 write_time;            // 0x16
  Le16 write_date;            // 0x18
  Le16 first_cluster_low;     // 0x1A
  Le32 size;                  // 0x1C
};
static_assert(sizeof(fat_dir_entry) == 32);

constexpr uint32_t kFatDirEntryBytes = 32;
constexpr uint8_t kFatDeletedMark = 0xE5;

constexpr uint8_t kFatAttrVolumeLabel = 0x08;
constexpr uint8_t kFatAttrDirectory = 0x10;
constexpr uint8_t kFatAttrLongName = 0x0F;
// Attribute bytes at or above this are not directory entries at all.
constexpr uint8_t kFatAttrLimit = 0x3F;

// A directory holds at most 65536 entries (2 MiB of entries).
constexpr uint64_t kFatMaxDirectoryBytes = uint64_t{65536} * kFatDirEntryBytes;

// FAT32 entries are 28-bit cluster numbers; the top four bits are reserved.
constexpr uint32_t kFat32EntryMask = 0x0FFFFFFF;

// FAT entry classes (FAT16 values; FAT32 adds 0x0FFF0000 after masking).
constexpr uint32_t kFat16FirstReserved = 0xFFF0;
constexpr uint32_t kFat16Bad = 0xFFF7;
constexpr uint32_t kFat16FirstEnd = 0xFFF8;
constexpr uint32_t kFat32FirstReserved = 0x0FFFFFF0;
constexpr uint32_t kFat32Bad = 0x0FFFFFF7;
constexpr uint32_t kFat32FirstEnd = 0x0FFFFFF8;

// FAT16 drops files that claim more than 2 GiB.
constexpr uint32_t kFat16MaxFileSize = 0x80000000;

}  // namespace kr
