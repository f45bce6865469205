// Boot-sector layouts of NTFS, FAT16, FAT32 and exFAT, and the 512-byte block
// a volume keeps of the sector it was recognised by.
//
// Each layout also declares where the boot code of the systems that write
// such volumes names its loader ("BOOTMGR"): a sector whose name fields are
// damaged is still recognised by it.
#pragma once

#include <cstdint>

#include "engine/core/le.h"

namespace kr {

// What a volume keeps of the sector it was recognised by, whatever the
// device's sector size.
inline constexpr uint32_t kBootSectorBytes = 512;

struct ntfs_boot_sector {
  uint8_t jump[3];              // 0x00
  char oem[8];                  // 0x03 "NTFS    "
  Le16 bytes_per_sector;        // 0x0B
  uint8_t sectors_per_cluster;  // 0x0D (code, see sectors_per_cluster())
  Le16 reserved_sectors;        // 0x0E
  uint8_t unused1[5];           // 0x10
  uint8_t media;                // 0x15
  uint8_t unused2[2];           // 0x16
  Le16 sectors_per_track;       // 0x18
  Le16 heads;                   // 0x1A
  Le32 hidden_sectors;          // 0x1C
  uint8_t unused3[8];           // 0x20
  Le64 total_sectors;           // 0x28
  Le64 mft_cluster;             // 0x30
  Le64 mft_mirror_cluster;      // 0x38
  int8_t clusters_per_record;   // 0x40 (negative: 2^-v bytes)
  uint8_t unused4[3];           // 0x41
  int8_t clusters_per_index;    // 0x44
  uint8_t unused5[3];           // 0x45
  Le64 serial;                  // 0x48
  Le32 checksum;                // 0x50
  uint8_t code[341];            // 0x54
  char loader_name[8];          // 0x1A9 "BOOTMGR "
  uint8_t code_tail[77];        // 0x1B1
  Le16 signature;               // 0x1FE 0xAA55
};
static_assert(sizeof(ntfs_boot_sector) == 512);

// The BIOS parameter block shared by FAT16 and FAT32.
struct fat_bpb {
  uint8_t jump[3];              // 0x00
  char oem[8];                  // 0x03
  Le16 bytes_per_sector;        // 0x0B
  uint8_t sectors_per_cluster;  // 0x0D (code)
  Le16 reserved_sectors;        // 0x0E
  uint8_t fat_count;            // 0x10
  Le16 root_entries;            // 0x11
  Le16 total_sectors16;         // 0x13
  uint8_t media;                // 0x15
  Le16 sectors_per_fat16;       // 0x16
  Le16 sectors_per_track;       // 0x18
  Le16 heads;                   // 0x1A
  Le32 hidden_sectors;          // 0x1C
  Le32 total_sectors32;         // 0x20
};
static_assert(sizeof(fat_bpb) == 0x24);

struct fat16_boot_sector {
  fat_bpb bpb;             // 0x00
  uint8_t drive;           // 0x24
  uint8_t reserved;        // 0x25
  uint8_t boot_signature;  // 0x26
  Le32 serial;             // 0x27
  char label[11];          // 0x2B
  char fs_type[8];         // 0x36 "FAT16   "
  uint8_t code[355];       // 0x3E
  char loader_name[8];     // 0x1A1 "BOOTMGR "
  uint8_t code_tail[85];   // 0x1A9
  Le16 signature;          // 0x1FE 0xAA55
};
static_assert(sizeof(fat16_boot_sector) == 512);

struct fat32_boot_sector {
  fat_bpb bpb;              // 0x00
  Le32 sectors_per_fat32;   // 0x24
  Le16 ext_flags;           // 0x28
  Le16 version;             // 0x2A
  Le32 root_cluster;        // 0x2C
  Le16 fsinfo_sector;       // 0x30
  Le16 backup_boot_sector;  // 0x32
  uint8_t reserved[12];     // 0x34
  uint8_t drive;            // 0x40
  uint8_t reserved1;        // 0x41
  uint8_t boot_signature;   // 0x42
  Le32 serial;              // 0x43
  char label[11];           // 0x47
  char fs_type[8];          // 0x52 "FAT32   "
  uint8_t code[275];        // 0x5A
  char loader_name[8];      // 0x16D "BOOTMGR "
  uint8_t code_tail[137];   // 0x175
  Le16 signature;           // 0x1FE 0xAA55
};
static_assert(sizeof(fat32_boot_sector) == 512);

struct exfat_boot_sector {
  uint8_t jump[3];                    // 0x00
  char name[8];                       // 0x03 "EXFAT   "
  uint8_t zero[53];                   // 0x0B
  Le64 partition_offset;              // 0x40
  Le64 volume_length;                 // 0x48 sectors
  Le32 fat_offset;                    // 0x50 sectors
  Le32 fat_length;                    // 0x54 sectors
  Le32 cluster_heap_offset;           // 0x58 sectors
  Le32 cluster_count;                 // 0x5C
  Le32 root_cluster;                  // 0x60
  Le32 serial;                        // 0x64
  Le16 revision;                      // 0x68
  Le16 flags;                         // 0x6A
  uint8_t bytes_per_sector_shift;     // 0x6C
  uint8_t sectors_per_cluster_shift;  // 0x6D
  uint8_t fat_count;                  // 0x6E
  uint8_t drive;                      // 0x6F
  uint8_t percent_in_use;             // 0x70
  uint8_t reserved[7];                // 0x71
  uint8_t code[230];                  // 0x78
  uint8_t loader_name[16];            // 0x15E "BOOTMGR" in UTF-16, then CR LF
  uint8_t code_tail[144];             // 0x16E
  Le16 signature;                     // 0x1FE 0xAA55
};
static_assert(sizeof(exfat_boot_sector) == 512);

// The 512-byte boot sector a volume was recognised by, seen through the
// layout of its kind.
struct _boot_sector {
  uint8_t bytes[kBootSectorBytes];

  // The 0xAA55 that ends every boot sector (the same place in every layout).
  uint16_t signature() const { return ntfs().signature.get(); }

  const ntfs_boot_sector& ntfs() const { return *reinterpret_cast<const ntfs_boot_sector*>(bytes); }
  const fat16_boot_sector& fat16() const { return *reinterpret_cast<const fat16_boot_sector*>(bytes); }
  const fat32_boot_sector& fat32() const { return *reinterpret_cast<const fat32_boot_sector*>(bytes); }
  const fat_bpb& fat() const { return *reinterpret_cast<const fat_bpb*>(bytes); }
  const exfat_boot_sector& exfat() const { return *reinterpret_cast<const exfat_boot_sector*>(bytes); }
};
static_assert(sizeof(_boot_sector) == 512);

// The rule for the sectors-per-cluster byte of NTFS and FAT boot sectors:
// 1..127 the count itself, 0x80 128, others 2^-v (0 gives 1, 0xF4 4096).
// Codes whose power would not fit 32 bits give 0.
uint32_t sectors_per_cluster(int8_t code);

// Size in bytes of an NTFS FILE record or index block from its signed code:
// negative v is 2^-v bytes, positive v clusters. 0 when it would not fit.
uint64_t ntfs_record_bytes(int8_t code, uint64_t cluster_bytes);

// The kind's own total-sector field: NTFS and exFAT their 64-bit one, FAT32
// the 32-bit one, FAT16 the 32-bit one unless it is 0, then the 16-bit one.
// 0 for any other kind.
uint64_t boot_total_sectors(int kind, const _boot_sector& boot);

// Whether the geometry of a recognised boot sector can be trusted: sector
// sizes, cluster sizes and table sizes that every later division, shift and
// allocation relies on.
[[nodiscard]] bool geometry_plausible(int kind, const _boot_sector& boot);

// The volume's length in bytes according to its own boot sector (64-bit; 0
// when the fields overflow).
uint64_t boot_volume_bytes(int kind, const _boot_sector& boot);

}  // namespace kr
