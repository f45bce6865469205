#include "engine/ntfs/logfile_pages.h"

#include <algorithm>
#include <vector>

#include "engine/core/le.h"
#include "engine/ntfs/logfile_layout.h"
#include "engine/ntfs/ntfs_layout.h"

namespace kr::ntfs {

namespace {

// The current LSN of one restart page; 0 when its restart area does not lie
// inside the page.
uint64_t restart_lsn(std::span<const uint8_t> page) {
  auto* header = layout_at<restart_page_header>(page, 0);
  if (!header)
    return 0;
  auto* area = layout_at<restart_area>(page, header->restart_area_offset.get());
  return area ? area->current_lsn.get() : 0;
}

// Puts the saved words back at the end of every 512-byte stride of the page
// that its update-sequence array covers, where the stride still holds the
// sequence number. A page whose array leaves it is left as it is.
void repair_page(std::span<uint8_t> page) {
  auto* header = layout_at<log_page_header>(page, 0);
  const uint32_t count = header->usa_count.get();
  const uint32_t offset = header->usa_offset.get();
  if (count < 2)
    return;
  const uint64_t strides = std::min<uint64_t>(count - 1u, page.size() / kFixupStride);
  if (!range_fits(offset, (strides + 1) * 2, page.size()))
    return;
  // The array is read before any word is written: a lying offset may put it
  // over a stride's end.
  std::vector<uint16_t> entries(strides + 1);
  for (uint64_t i = 0; i <= strides; ++i)
    entries[i] = load_le16(page.data() + offset + 2 * i);
  for (uint64_t i = 1; i <= strides; ++i) {
    uint8_t* word = page.data() + i * kFixupStride - 2;
    if (load_le16(word) == entries[0])
      store_le16(word, entries[i]);
  }
}

class page_walker {
 public:
  page_walker(uint32_t page_size, const log_record_handler& handle) : page_size_(page_size), handle_(handle) {}

  void walk_page(std::span<uint8_t> page) {
    repair_page(page);
    if (remaining_ > 0 && !continue_record(page))
      return;
    search_page(page);
  }

 private:
  // Appends the next piece of the record left over from an earlier page;
  // false while the record goes on past this page.
  bool continue_record(std::span<const uint8_t> page) {
    const uint64_t n = std::min<uint64_t>(remaining_, page_size_ - kLogPageDataOffset);
    const auto piece = page.subspan(kLogPageDataOffset, n);
    assembly_.insert(assembly_.end(), piece.begin(), piece.end());
    remaining_ -= n;
    if (remaining_ > 0)
      return false;
    handle_(assembly_);
    assembly_.clear();
    return true;
  }

  // Whether the 24 bytes at `pos` read as the LSNs of a record of this page:
  // none above `upper`, this one at least `lower`, the others 0 or at least
  // `lower`.
  static bool plausible(std::span<const uint8_t> page, uint64_t pos, uint64_t lower, uint64_t upper) {
    auto* r = layout_at<log_record_header>(page, pos);
    if (!r)
      return false;
    const uint64_t lsn = r->this_lsn.get(), previous = r->previous_lsn.get(), undo = r->undo_next_lsn.get();
    return lsn <= upper && previous <= upper && undo <= upper && lsn >= lower && (previous == 0 || previous >= lower) &&
           (undo == 0 || undo >= lower);
  }

  void search_page(std::span<const uint8_t> page) {
    auto* header = layout_at<log_page_header>(page, 0);
    const uint64_t upper = std::max(header->last_lsn.get(), header->last_end_lsn.get());
    // Records of a page lie within the last tenth of the LSNs it covers.
    const auto lower = static_cast<uint64_t>(static_cast<double>(upper) * 0.9);
    const uint64_t next_record = header->next_record_offset.get();
    const uint64_t end = std::min<uint64_t>(next_record + sizeof(log_record_header), page_size_ - 0x30);
    uint64_t pos = kLogPageDataOffset;
    int bad = 0;
    while (pos < end) {
      uint64_t found = pos;
      while (found < end && !plausible(page, found, lower, upper))
        found += 8;
      if (found >= end || bad > 1)
        return;
      auto* r = layout_at<log_record_header>(page, found);
      const uint32_t type = r->record_type.get();
      if (r->this_lsn.get() == 0 || type == 0 || type > kLastLogRecordType) {
        ++bad;
        pos = next_record;
        continue;
      }
      const uint64_t length = uint64_t{sizeof(log_record_header)} + r->client_data_length.get();
      if (r->flags.get() & kLogRecordContinues) {
        start_spanning_record(page, found, next_record, length);
        return;
      }
      if (!range_fits(found, length, page.size()))
        return;  // a record cannot leave its page without saying so
      handle_(page.subspan(found, length));
      pos = found + length;
    }
  }

  // Keeps the part of a spanning record that lies in this page. The record
  // must start at or before the page's next-record offset (so the part kept
  // stays inside the page) and be no longer than the assembly buffer.
  void start_spanning_record(std::span<const uint8_t> page, uint64_t start, uint64_t next_record, uint64_t length) {
    assembly_.clear();
    remaining_ = 0;
    if (start > next_record || next_record > page_size_ || length > kLargestLogRecord)
      return;
    const uint64_t held = page_size_ - next_record;
    if (held >= length)
      return;
    const auto piece = page.subspan(start, held);
    assembly_.assign(piece.begin(), piece.end());
    remaining_ = length - held;
  }

  uint32_t page_size_;
  const log_record_handler& handle_;
  std::vector<uint8_t> assembly_;
  uint64_t remaining_ = 0;
};

}  // namespace

uint32_t journal_page_size(std::span<const uint8_t> data) {
  if (data.size() < 2 * kRestartPageBytes)
    return 0;
  std::span<const uint8_t> first = data.first(kRestartPageBytes);
  std::span<const uint8_t> second = data.subspan(kRestartPageBytes, kRestartPageBytes);
  std::span<const uint8_t> chosen = restart_lsn(first) > restart_lsn(second) ? first : second;
  const uint32_t size = layout_at<restart_page_header>(chosen, 0)->log_page_size.get();
  return is_power_of_two(size) && size >= kSmallestLogPage && size <= kLargestLogPage ? size : 0;
}

void walk_log_pages(std::span<uint8_t> data, controllerimpl* controller, const log_record_handler& handle) {
  const uint64_t page_size = journal_page_size(data);
  if (page_size == 0)
    return;
  std::vector<uint64_t> pages;
  for (uint64_t at = kFirstLogPage * page_size; range_fits(at, page_size, data.size()); at += page_size) {
    if (controller && controller->is_cancelled())
      return;
    if (load_le32(data.data() + at) == kLogPageMagic)
      pages.push_back(at);
  }
  page_walker walker(static_cast<uint32_t>(page_size), handle);
  for (uint64_t at : pages) {
    if (controller && controller->is_cancelled())
      return;
    walker.walk_page(data.subspan(at, page_size));
  }
}

}  // namespace kr::ntfs
