// On-disk layout of the NTFS journal ($LogFile) as the journal analysis
// reads it: the two restart pages, the log pages ("RCRD"), the log records
// and their client header. The index entries that index operations carry are
// index_entry_header followed by file_name_value (ntfs_layout.h). Layout
// structs and constants only.
#pragma once

#include <cstdint>

#include "engine/core/le.h"

namespace kr::ntfs {

constexpr uint32_t kLogPageMagic = 0x44524352;  // "RCRD"
// Two restart pages of this size open the journal, at offsets 0 and 4096.
constexpr uint64_t kRestartPageBytes = 4096;
// Log page sizes accepted: powers of two in this range.
constexpr uint32_t kSmallestLogPage = 512;
constexpr uint32_t kLargestLogPage = 65536;
// Log pages start at this many page sizes into the journal.
constexpr uint64_t kFirstLogPage = 4;
constexpr uint32_t kLogPageDataOffset = 0x40;  // the first record of a page
// Records that span pages are assembled in a buffer of this size; longer
// ones are dropped.
constexpr uint32_t kLargestLogRecord = 32768;
// Highest record type of a plausible log record.
constexpr uint32_t kLastLogRecordType = 0x25;
// Flag of a record that continues on the next log page.
constexpr uint16_t kLogRecordContinues = 0x0001;

// Redo and undo operations the analysis acts on.
enum log_operation : uint16_t {
  log_noop = 0x00,
  log_compensation = 0x01,
  log_initialize_file_record = 0x02,
  log_deallocate_file_record = 0x03,
  log_create_attribute = 0x05,
  log_delete_attribute = 0x06,
  log_add_index_entry_root = 0x0C,
  log_delete_index_entry_root = 0x0D,
  log_add_index_entry_allocation = 0x0E,
  log_delete_index_entry_allocation = 0x0F,
  log_set_bits_in_bitmap = 0x15,
  log_clear_bits_in_bitmap = 0x16,
  log_forget_transaction = 0x1B,
};

struct restart_page_header {
  Le32 magic;                // 0x00 "RSTR", not checked
  Le16 usa_offset;           // 0x04
  Le16 usa_count;            // 0x06
  Le64 chkdsk_lsn;           // 0x08
  Le32 system_page_size;     // 0x10
  Le32 log_page_size;        // 0x14
  Le16 restart_area_offset;  // 0x18 within the page
  Le16 minor_version;        // 0x1A
  Le16 major_version;        // 0x1C
};
static_assert(sizeof(restart_page_header) == 0x1E);

// The start of the restart area.
struct restart_area {
  Le64 current_lsn;  // 0x00
};
static_assert(sizeof(restart_area) == 8);

struct log_page_header {
  Le32 magic;               // 0x00 "RCRD"
  Le16 usa_offset;          // 0x04
  Le16 usa_count;           // 0x06 the sequence number plus one entry per 512-byte stride
  Le64 last_lsn;            // 0x08
  Le32 flags;               // 0x10
  Le16 page_count;          // 0x14
  Le16 page_position;       // 0x16
  Le16 next_record_offset;  // 0x18
  uint8_t reserved[6];      // 0x1A
  Le64 last_end_lsn;        // 0x20
};
static_assert(sizeof(log_page_header) == 0x28);

struct log_record_header {
  Le64 this_lsn;            // 0x00
  Le64 previous_lsn;        // 0x08 of the same client
  Le64 undo_next_lsn;       // 0x10
  Le32 client_data_length;  // 0x18
  Le32 client_id;           // 0x1C
  Le32 record_type;         // 0x20
  Le32 transaction_id;      // 0x24
  Le16 flags;               // 0x28
  uint8_t reserved[6];      // 0x2A
};                          // client data at 0x30
static_assert(sizeof(log_record_header) == 0x30);

// The start of a record's client data. The areas are counted from it.
struct log_client_header {
  Le16 redo_operation;  // 0x00 (record offset 0x30)
  Le16 undo_operation;  // 0x02
  Le16 redo_offset;     // 0x04
  Le16 redo_length;     // 0x06
  Le16 undo_offset;     // 0x08
  Le16 undo_length;     // 0x0A
};
static_assert(sizeof(log_client_header) == 0x0C);

}  // namespace kr::ntfs
