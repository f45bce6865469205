// Hand-built NTFS journals for the journal tests: log records with their
// redo and undo areas, index entries, and journals of restart pages and
// log pages protected by update sequences, laid out as NTFS lays them out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/le.h"
#include "engine/ntfs/logfile_layout.h"

namespace kr::ntfs::testing {

using bytes = std::vector<uint8_t>;

struct LogRecord {
  uint64_t lsn = 0;
  uint64_t previous = 0;
  uint64_t undo_next = 0;
  uint16_t redo_op = log_noop;
  uint16_t undo_op = log_noop;
  bytes redo;
  bytes undo;
  uint32_t type = 1;
  uint16_t flags = 0;
};

inline uint64_t align8(uint64_t v) { return (v + 7) / 8 * 8; }

// Header, client header, then the redo and the undo area (each 8-aligned).
inline bytes log_record_bytes(const LogRecord& r) {
  const uint32_t redo_offset = sizeof(log_client_header);
  const uint32_t undo_offset = static_cast<uint32_t>(align8(redo_offset + r.redo.size()));
  const uint32_t client = static_cast<uint32_t>(align8(undo_offset + r.undo.size()));
  bytes out(sizeof(log_record_header) + client, 0);
  store_le64(&out[0x00], r.lsn);
  store_le64(&out[0x08], r.previous);
  store_le64(&out[0x10], r.undo_next);
  store_le32(&out[0x18], client);
  store_le32(&out[0x20], r.type);
  store_le16(&out[0x28], r.flags);
  uint8_t* c = &out[0x30];
  store_le16(c + 0, r.redo_op);
  store_le16(c + 2, r.undo_op);
  store_le16(c + 4, static_cast<uint16_t>(redo_offset));
  store_le16(c + 6, static_cast<uint16_t>(r.redo.size()));
  store_le16(c + 8, static_cast<uint16_t>(undo_offset));
  store_le16(c + 10, static_cast<uint16_t>(r.undo.size()));
  std::copy(r.redo.begin(), r.redo.end(), c + redo_offset);
  std::copy(r.undo.begin(), r.undo.end(), c + undo_offset);
  return out;
}

struct IndexEntry {
  uint64_t own = 0;
  uint16_t sequence = 1;
  uint64_t parent = 5;
  std::u16string name;
  uint64_t size = 0;
  uint32_t flags = 0x20;
  uint8_t name_space = 1;
  uint64_t creation = 132223104000000000ull;  // 2020-01-01
};

constexpr uint32_t kDirectoryFlag = 0x10000000;

// An index entry as the index operations carry it.
inline bytes index_entry_bytes(const IndexEntry& e) {
  bytes out(align8(0x52 + 2 * e.name.size()), 0);
  store_le32(&out[0x00], static_cast<uint32_t>(e.own));
  store_le16(&out[0x04], static_cast<uint16_t>(e.own >> 32));
  store_le16(&out[0x06], e.sequence);
  store_le16(&out[0x08], static_cast<uint16_t>(out.size()));
  store_le16(&out[0x0A], static_cast<uint16_t>(0x42 + 2 * e.name.size()));
  store_le32(&out[0x10], static_cast<uint32_t>(e.parent));
  store_le16(&out[0x14], static_cast<uint16_t>(e.parent >> 32));
  store_le64(&out[0x18], e.creation);
  store_le64(&out[0x20], e.creation + 1);
  store_le64(&out[0x28], e.creation + 2);
  store_le64(&out[0x30], e.creation + 3);
  store_le64(&out[0x38], align8(e.size));
  store_le64(&out[0x40], e.size);
  store_le32(&out[0x48], e.flags);
  out[0x50] = static_cast<uint8_t>(e.name.size());
  out[0x51] = e.name_space;
  for (size_t i = 0; i < e.name.size(); ++i)
    store_le16(&out[0x52 + 2 * i], e.name[i]);
  return out;
}

// A journal: two restart pages, two empty buffer pages, then log pages.
class JournalBuilder {
 public:
  explicit JournalBuilder(uint32_t page_size = 4096, uint64_t current_lsn = 100) : page_size_(page_size) {
    first_page_ = std::max<uint64_t>(2 * kRestartPageBytes, kFirstLogPage * page_size);
    data_.assign(first_page_, 0);
    restart(0, current_lsn, page_size);
    restart(1, current_lsn, page_size);
  }

  JournalBuilder& restart(int which, uint64_t current_lsn, uint32_t page_size, uint16_t area_offset = 0x30) {
    uint8_t* p = &data_[which * kRestartPageBytes];
    std::memcpy(p, "RSTR", 4);
    store_le32(p + 0x14, page_size);
    store_le16(p + 0x18, area_offset);
    if (area_offset + 8u <= kRestartPageBytes)
      store_le64(p + area_offset, current_lsn);
    return *this;
  }

  struct Page {
    std::vector<bytes> records;
    uint64_t last_lsn = 0;      // 0: the highest LSN of the records
    uint64_t last_end_lsn = 0;  // 0: last_lsn
    int64_t next_record = -1;   // <0: offset of the last record
    uint16_t usa_offset = 0x28;
    uint16_t usa_count = 0;  // 0: one entry per stride and the sequence number
    uint16_t sequence = 0x0007;
  };

  // Appends a log page holding the records one after another from 0x40,
  // or from after the update-sequence array when that reaches further (the
  // array of a page over 4 KiB does).
  JournalBuilder& page(const Page& spec) {
    bytes page(page_size_, 0);
    uint64_t at = std::max<uint64_t>(kLogPageDataOffset, align8(spec.usa_offset + 2u * usa_count(spec)));
    uint64_t last = at, highest = 0;
    for (const bytes& r : spec.records) {
      std::copy(r.begin(), r.begin() + std::min<uint64_t>(r.size(), page_size_ - at), page.begin() + at);
      last = at;
      highest = std::max<uint64_t>(highest, r.size() >= 8 ? load_le64(r.data()) : 0);
      at = align8(at + r.size());
    }
    header(page, spec, spec.next_record >= 0 ? static_cast<uint64_t>(spec.next_record) : last, highest);
    return append(page, spec);
  }

  // A record that starts as the last record of a page holding `before` and
  // goes on over as many pages as it needs.
  JournalBuilder& spanning(const std::vector<bytes>& before, bytes record) {
    store_le16(&record[0x28], kLogRecordContinues);
    Page first{before};
    bytes page(page_size_, 0);
    uint64_t at = kLogPageDataOffset;
    for (const bytes& r : before) {
      std::copy(r.begin(), r.end(), page.begin() + at);
      at = align8(at + r.size());
    }
    const uint64_t lsn = load_le64(record.data());
    const uint64_t held = page_size_ - at;
    std::copy(record.begin(), record.begin() + held, page.begin() + at);
    header(page, first, at, lsn);
    append(page, first);
    for (uint64_t done = held; done < record.size();) {
      bytes next(page_size_, 0);
      const uint64_t n = std::min<uint64_t>(record.size() - done, page_size_ - kLogPageDataOffset);
      std::copy(record.begin() + done, record.begin() + done + n, next.begin() + kLogPageDataOffset);
      done += n;
      Page rest;
      header(next, rest, kLogPageDataOffset, lsn);
      append(next, rest);
    }
    return *this;
  }

  bytes& data() { return data_; }
  uint32_t page_size() const { return page_size_; }
  // Offset of the n-th log page appended.
  uint64_t page_offset(size_t n) const { return first_page_ + n * page_size_; }

 private:
  void header(bytes& page, const Page& spec, uint64_t next_record, uint64_t highest) {
    std::memcpy(page.data(), "RCRD", 4);
    const uint64_t last = spec.last_lsn ? spec.last_lsn : highest;
    store_le64(&page[0x08], last);
    store_le16(&page[0x18], static_cast<uint16_t>(next_record));
    store_le64(&page[0x20], spec.last_end_lsn ? spec.last_end_lsn : last);
  }

  // Protects the page: each stride's last word goes into the array and the
  // sequence number takes its place.
  uint16_t usa_count(const Page& spec) const {
    return spec.usa_count ? spec.usa_count : static_cast<uint16_t>(page_size_ / 512 + 1);
  }

  JournalBuilder& append(bytes& page, const Page& spec) {
    const uint16_t count = usa_count(spec);
    store_le16(&page[4], spec.usa_offset);
    store_le16(&page[6], count);
    const uint64_t strides = std::min<uint64_t>(count - 1u, page_size_ / 512);
    if (spec.usa_offset + 2 * (strides + 1) <= page_size_) {
      store_le16(&page[spec.usa_offset], spec.sequence);
      for (uint64_t i = 1; i <= strides; ++i) {
        std::memcpy(&page[spec.usa_offset + 2 * i], &page[i * 512 - 2], 2);
        store_le16(&page[i * 512 - 2], spec.sequence);
      }
    }
    data_.insert(data_.end(), page.begin(), page.end());
    return *this;
  }

  uint32_t page_size_;
  uint64_t first_page_ = 0;
  bytes data_;
};

}  // namespace kr::ntfs::testing
