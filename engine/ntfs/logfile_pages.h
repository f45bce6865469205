// The page walk of an NTFS journal ($LogFile): the restart page with the
// greater current LSN gives the log page size, every "RCRD" page from the
// fourth page size on has its update sequence repaired in place and is
// searched for plausible log records, and each record found is handed out
// whole; a record that continues over the next pages is assembled first.
//
// The journal is outside input: a page size outside 512 B..64 KiB (or not a
// power of two) ends the walk, an update-sequence array that leaves its page
// is not applied and only strides inside the page are repaired, and a record
// that would reach past its page or the assembly bound (32 KiB) is dropped.
// Nothing is read or written outside `data`.
//
// One thread; no state outside the call.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "engine/kr_api.h"

namespace kr::ntfs {

// One log record: its 0x30-byte header and its client data, valid only
// during the call.
using log_record_handler = std::function<void(std::span<const uint8_t> record)>;

// The log page size of the journal, from the restart page whose current LSN
// is greater (the second one on a tie); 0 when the data does not hold both
// restart pages or the size is not acceptable.
uint32_t journal_page_size(std::span<const uint8_t> data);

// Walks the log pages of `data` in order and hands every record found to
// `handle`. The controller is polled before each page; a stop ends the walk.
void walk_log_pages(std::span<uint8_t> data, controllerimpl* controller, const log_record_handler& handle);

}  // namespace kr::ntfs
