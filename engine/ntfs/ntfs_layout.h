// On-disk layout of the NTFS structures the scanner reads: FILE records,
// attribute headers, the attribute values it interprets, attribute-list
// entries and index blocks. Layout structs and constants only; every read goes
// through layout_at(), which checks that the whole struct lies in the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/le.h"

namespace kr::ntfs {

constexpr uint32_t kFileMagic = 0x454C4946;   // "FILE"
constexpr uint32_t kIndexMagic = 0x58444E49;  // "INDX"
constexpr uint32_t kFixupStride = 512;        // update sequences protect 512-byte strides

// Attribute types.
constexpr uint32_t kStandardInformation = 0x10;
constexpr uint32_t kAttributeList = 0x20;
constexpr uint32_t kFileName = 0x30;
constexpr uint32_t kData = 0x80;
constexpr uint32_t kIndexRoot = 0x90;
constexpr uint32_t kIndexAllocation = 0xA0;
constexpr uint32_t kEndOfAttributes = 0xFFFFFFFF;
constexpr uint32_t kLastKnownType = 0x100;

// FILE record flags.
constexpr uint16_t kRecordInUse = 0x0001;
constexpr uint16_t kRecordDirectory = 0x0002;

// Attribute flags of a non-resident attribute.
constexpr uint16_t kAttributeCompressed = 0x00FF;  // any compression method
constexpr uint16_t kAttributeEncrypted = 0x4000;
constexpr uint16_t kAttributeSparse = 0x8000;

// $FILE_NAME namespaces and flags.
constexpr uint8_t kDosNamespace = 2;
constexpr uint32_t kFileNameDirectory = 0x10000000;

// Record numbers with a fixed role.
constexpr uint64_t kLogFileRecord = 2;
constexpr uint64_t kRootRecord = 5;
constexpr uint64_t kFirstUserRecord = 15;
constexpr uint64_t kReservedRecordLimit = 34;  // 15..33 may hold system folders

constexpr uint64_t kRecordNumberMask = 0x0000FFFFFFFFFFFFull;

struct file_record_header {
  Le32 magic;              // 0x00 "FILE"
  Le16 usa_offset;         // 0x04
  Le16 usa_count;          // 0x06
  Le64 lsn;                // 0x08
  Le16 sequence;           // 0x10
  Le16 link_count;         // 0x12 signed
  Le16 attributes_offset;  // 0x14
  Le16 flags;              // 0x16
  Le32 bytes_in_use;       // 0x18
  Le32 bytes_allocated;    // 0x1C
  Le32 base_record_low;    // 0x20
  Le16 base_record_high;   // 0x24
  Le16 base_sequence;      // 0x26
  Le16 next_attribute_id;  // 0x28
  Le16 reserved;           // 0x2A
  Le32 record_number;      // 0x2C
};
static_assert(sizeof(file_record_header) == 0x30);

struct attribute_header {
  Le32 type;             // 0x00
  Le32 length;           // 0x04
  uint8_t non_resident;  // 0x08
  uint8_t name_length;   // 0x09 UTF-16 units
  Le16 name_offset;      // 0x0A
  Le16 flags;            // 0x0C
  Le16 instance;         // 0x0E
};
static_assert(sizeof(attribute_header) == 0x10);

struct resident_attribute {
  attribute_header header;  // 0x00
  Le32 value_length;        // 0x10
  Le16 value_offset;        // 0x14
  uint8_t indexed;          // 0x16
  uint8_t padding;          // 0x17
};
static_assert(sizeof(resident_attribute) == 0x18);

struct nonresident_attribute {
  attribute_header header;  // 0x00
  Le64 lowest_vcn;          // 0x10
  Le64 highest_vcn;         // 0x18
  Le16 runs_offset;         // 0x20
  Le16 compression_unit;    // 0x22 log2 of clusters per unit
  uint8_t padding[4];       // 0x24
  Le64 allocated_size;      // 0x28
  Le64 real_size;           // 0x30
  Le64 initialized_size;    // 0x38
};
static_assert(sizeof(nonresident_attribute) == 0x40);

// The part of the $STANDARD_INFORMATION value the scanner keeps.
struct standard_information {
  Le64 creation;       // 0x00
  Le64 modification;   // 0x08
  Le64 mft_change;     // 0x10
  Le64 access;         // 0x18
  Le32 attributes;     // 0x20
  uint8_t rest[0x24];  // 0x24 owner, security, quota, usn
};
static_assert(sizeof(standard_information) == 72);

struct file_name_value {
  Le32 parent_low;       // 0x00
  Le16 parent_high;      // 0x04
  Le16 parent_sequence;  // 0x06
  Le64 creation;         // 0x08
  Le64 modification;     // 0x10
  Le64 mft_change;       // 0x18
  Le64 access;           // 0x20
  Le64 allocated_size;   // 0x28
  Le64 real_size;        // 0x30
  Le32 flags;            // 0x38
  Le32 reparse;          // 0x3C
  uint8_t name_length;   // 0x40 UTF-16 units
  uint8_t name_space;    // 0x41
};                       // name at 0x42
static_assert(sizeof(file_name_value) == 0x42);

struct attribute_list_entry {
  Le32 type;            // 0x00
  Le16 length;          // 0x04
  uint8_t name_length;  // 0x06
  uint8_t name_offset;  // 0x07
  Le64 lowest_vcn;      // 0x08
  Le32 record_low;      // 0x10
  Le16 record_high;     // 0x14
  Le16 sequence;        // 0x16
  Le16 attribute_id;    // 0x18
};
static_assert(sizeof(attribute_list_entry) == 0x1A);

struct index_node_header {
  Le32 entries_offset;    // 0x00 relative to this header
  Le32 index_length;      // 0x04
  Le32 allocated_length;  // 0x08
  Le32 flags;             // 0x0C
};
static_assert(sizeof(index_node_header) == 0x10);

struct index_root_value {
  Le32 indexed_type;           // 0x00 0x30 for folders
  Le32 collation;              // 0x04
  Le32 block_size;             // 0x08
  uint8_t clusters_per_block;  // 0x0C
  uint8_t padding[3];          // 0x0D
  index_node_header node;      // 0x10
};
static_assert(sizeof(index_root_value) == 0x20);

struct index_block_header {
  Le32 magic;              // 0x00 "INDX"
  Le16 usa_offset;         // 0x04
  Le16 usa_count;          // 0x06
  Le64 lsn;                // 0x08
  Le64 vcn;                // 0x10
  index_node_header node;  // 0x18
};
static_assert(sizeof(index_block_header) == 0x28);

struct index_entry_header {
  Le32 record_low;   // 0x00
  Le16 record_high;  // 0x04
  Le16 sequence;     // 0x06
  Le16 length;       // 0x08
  Le16 key_length;   // 0x0A
  Le16 flags;        // 0x0C
  Le16 padding;      // 0x0E
};                   // the $FILE_NAME key at 0x10
static_assert(sizeof(index_entry_header) == 0x10);

// The shortest index entry that holds a whole $FILE_NAME key with a name.
constexpr uint32_t kMinNameEntry = 0x58;

// The struct at `offset` when all of it lies in `bytes`, else null. Layout
// structs have alignment 1, so any offset is fine.
template <typename T>
const T* layout_at(std::span<const uint8_t> bytes, uint64_t offset) {
  static_assert(alignof(T) == 1);
  if (!range_fits(offset, sizeof(T), bytes.size()))
    return nullptr;
  return reinterpret_cast<const T*>(bytes.data() + offset);
}

inline uint64_t record_number(uint32_t low, uint16_t high) { return (static_cast<uint64_t>(high) << 32) | low; }

}  // namespace kr::ntfs
