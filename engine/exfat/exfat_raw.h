// On-disk layout of exFAT directory entries: the 32-byte entries of a file
// entry set (file entry, stream extension, file-name entries) and the
// allocation-bitmap entry of the root directory. All fields little-endian.
#pragma once

#include <cstdint>

#include "engine/core/le.h"

namespace kr::exfat {

inline constexpr uint32_t kEntryBytes = 32;
inline constexpr uint32_t kNameCharsPerEntry = 15;

// Entry types; bit 0x80 is set while the entry is in use.
inline constexpr uint8_t kTypeEndOfDirectory = 0x00;
inline constexpr uint8_t kTypeInUse = 0x80;
inline constexpr uint8_t kTypeBitmap = 0x81;
inline constexpr uint8_t kTypeUpcase = 0x82;
inline constexpr uint8_t kTypeLabel = 0x83;
inline constexpr uint8_t kTypeLabelDeleted = 0x03;
inline constexpr uint8_t kTypeFile = 0x85;
inline constexpr uint8_t kTypeFileDeleted = 0x05;
inline constexpr uint8_t kTypeGuid = 0xA0;
inline constexpr uint8_t kTypePadding = 0xA1;
inline constexpr uint8_t kTypeAccessControl = 0xA2;
inline constexpr uint8_t kTypeStream = 0xC0;
inline constexpr uint8_t kTypeStreamDeleted = 0x40;
inline constexpr uint8_t kTypeName = 0xC1;
inline constexpr uint8_t kTypeNameDeleted = 0x41;

inline constexpr uint32_t kAttributeDirectory = 0x10;
// GeneralSecondaryFlags of a stream extension whose clusters are chained in
// the FAT; every other value means contiguous clusters.
inline constexpr uint8_t kFlagsFatChain = 1;

inline bool is_file_entry(uint8_t type) { return type == kTypeFile || type == kTypeFileDeleted; }
inline bool is_stream_entry(uint8_t type) { return type == kTypeStream || type == kTypeStreamDeleted; }
inline bool is_name_entry(uint8_t type) { return type == kTypeName || type == kTypeNameDeleted; }

struct file_entry {
  uint8_t type;               // 0x00 0x85 / 0x05
  uint8_t secondary_count;    // 0x01
  Le16 set_checksum;          // 0x02
  Le32 attributes;            // 0x04 FileAttributes and the reserved word after it
  Le32 create_time;           // 0x08 date in the high half, time in the low half
  Le32 modify_time;           // 0x0C
  Le32 access_time;           // 0x10
  uint8_t create_10ms;        // 0x14
  uint8_t modify_10ms;        // 0x15
  uint8_t create_utc_offset;  // 0x16
  uint8_t modify_utc_offset;  // 0x17
  uint8_t access_utc_offset;  // 0x18
  uint8_t reserved[7];        // 0x19
};
static_assert(sizeof(file_entry) == kEntryBytes);

struct stream_entry {
  uint8_t type;            // 0x00 0xC0 / 0x40
  uint8_t flags;           // 0x01 GeneralSecondaryFlags
  uint8_t reserved1;       // 0x02
  uint8_t name_length;     // 0x03 characters
  Le16 name_hash;          // 0x04
  Le16 reserved2;          // 0x06
  Le64 valid_data_length;  // 0x08
  Le32 reserved3;          // 0x10
  Le32 first_cluster;      // 0x14
  Le64 data_length;        // 0x18
};
static_assert(sizeof(stream_entry) == kEntryBytes);

struct name_entry {
  uint8_t type;                    // 0x00 0xC1 / 0x41
  uint8_t flags;                   // 0x01
  Le16 chars[kNameCharsPerEntry];  // 0x02 UTF-16
};
static_assert(sizeof(name_entry) == kEntryBytes);

struct bitmap_entry {
  uint8_t type;          // 0x00 0x81
  uint8_t flags;         // 0x01 bit 0: second bitmap of TexFAT
  uint8_t reserved[18];  // 0x02
  Le32 first_cluster;    // 0x14
  Le64 data_length;      // 0x18
};
static_assert(sizeof(bitmap_entry) == kEntryBytes);

}  // namespace kr::exfat
