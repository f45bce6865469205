#include "engine/deep/zip_end.h"

#include <string.h>  // memmem

#include <algorithm>
#include <cstring>

#include "engine/core/le.h"

namespace kr {

namespace {

constexpr uint8_t kEndRecord[] = {'P', 'K', 0x05, 0x06};
constexpr uint8_t kCentralHeader[] = {'P', 'K', 0x01, 0x02};
constexpr uint32_t kEndRecordBytes = 22;
constexpr uint32_t kCentralHeaderBytes = 46;
constexpr uint32_t kWindowBytes = 64 << 10;

}  // namespace

void zip_end_search::begin(uint64_t start) {
  active_ = true;
  start_ = start;
  end_ = 0;
  tail_ = {};
}

uint64_t zip_end_search::take_sector(const uint8_t* sector, uint32_t bytes, uint64_t offset) {
  if (!active_ || end_ != 0)
    return active_ ? end_ : 0;
  if (!sector || bytes < tail_.size()) {
    // No record signature has a zero byte: none starts in, or runs into, a
    // zero-filled sector.
    tail_ = {};
    return 0;
  }
  // A signature across the boundary with the sector before.
  std::array<uint8_t, 6> joined{};
  std::copy(tail_.begin(), tail_.end(), joined.begin());
  std::copy(sector, sector + 3, joined.begin() + 3);
  for (uint64_t k = 0; k < 3; ++k) {
    if (offset + k >= start_ + 3 && std::memcmp(joined.data() + k, kEndRecord, 4) == 0 &&
        record_ends_package(offset - 3 + k, &end_))
      return end_;
  }
  const uint8_t* at = sector;
  const uint8_t* stop = sector + bytes;
  while (const void* found = memmem(at, static_cast<size_t>(stop - at), kEndRecord, sizeof kEndRecord)) {
    const auto* p = static_cast<const uint8_t*>(found);
    if (record_ends_package(offset + static_cast<uint64_t>(p - sector), &end_))
      return end_;
    at = p + 1;
  }
  std::copy(stop - tail_.size(), stop, tail_.begin());
  return 0;
}

bool zip_end_search::record_ends_package(uint64_t record, uint64_t* end) {
  uint8_t r[kEndRecordBytes];
  if (!active_ || record < start_ || !read_(record, r, kEndRecordBytes))
    return false;
  const uint16_t entries = load_le16(r + 10);
  const uint64_t directory_bytes = load_le32(r + 12);
  const uint64_t directory_offset = load_le32(r + 16);
  // One disk, every entry on it, and the directory right before the record,
  // counted from the package's first byte.
  if (load_le16(r + 4) != 0 || load_le16(r + 6) != 0 || load_le16(r + 8) != entries ||
      directory_offset + directory_bytes != record - start_)
    return false;
  uint64_t c = start_ + directory_offset;
  for (uint32_t i = 0; i < entries; ++i) {
    if (record - c < kCentralHeaderBytes)
      return false;
    const uint8_t* h = central_header(c);
    if (!h || std::memcmp(h, kCentralHeader, sizeof kCentralHeader) != 0)
      return false;
    c += uint64_t{kCentralHeaderBytes} + load_le16(h + 28) + load_le16(h + 30) + load_le16(h + 32);
    if (c > record)
      return false;
  }
  if (c != record)
    return false;
  *end = record + kEndRecordBytes + load_le16(r + 20);
  return true;
}

const uint8_t* zip_end_search::central_header(uint64_t at) {
  if (at < window_start_ || at - window_start_ + kCentralHeaderBytes > window_.size()) {
    window_.resize(kWindowBytes);
    uint32_t got = kWindowBytes;
    // Near the end of the device a whole window may not be there: the header
    // alone will do.
    if (!read_(at, window_.data(), got)) {
      got = kCentralHeaderBytes;
      if (!read_(at, window_.data(), got)) {
        window_.clear();
        return nullptr;
      }
    }
    window_.resize(got);
    window_start_ = at;
  }
  return window_.data() + (at - window_start_);
}

}  // namespace kr
