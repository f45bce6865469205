// Bounds-checked reading of binary layouts. Every read goes through one
// overflow-safe range check; a failed read sets a sticky error and yields
// zeros, so a run of reads needs one check at the end:
//
//   ByteReader r(record);
//   uint16_t offset = r.u16(0x14);
//   uint32_t type = r.u32(offset);
//   if (!r.ok()) ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "platform/bytes/checked_math.h"
#include "platform/endian/little_endian.h"

namespace vq::platform {

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  ByteReader(const void* data, size_t size) : bytes_(static_cast<const uint8_t*>(data), size) {}

  bool ok() const { return ok_; }
  size_t size() const { return bytes_.size(); }
  bool has(uint64_t offset, uint64_t length) const { return range_fits(offset, length, bytes_.size()); }

  uint8_t u8(uint64_t offset) { return check(offset, 1) ? bytes_[offset] : 0; }
  uint16_t u16(uint64_t offset) { return check(offset, 2) ? load_le16(&bytes_[offset]) : 0; }
  uint32_t u32(uint64_t offset) { return check(offset, 4) ? load_le32(&bytes_[offset]) : 0; }
  uint64_t u64(uint64_t offset) { return check(offset, 8) ? load_le64(&bytes_[offset]) : 0; }
  int8_t i8(uint64_t offset) { return static_cast<int8_t>(u8(offset)); }

  // A sub-span, or an empty span (and the error set) when it does not fit.
  std::span<const uint8_t> bytes(uint64_t offset, uint64_t length) {
    if (!check(offset, length))
      return {};
    return bytes_.subspan(static_cast<size_t>(offset), static_cast<size_t>(length));
  }

  // A layout struct (Le fields, alignment 1) copied from `offset`; all zeros,
  // and the error set, when it does not fit.
  template <typename Layout>
  Layout layout(uint64_t offset) {
    static_assert(std::is_trivially_copyable_v<Layout> && alignof(Layout) == 1);
    Layout out{};
    if (check(offset, sizeof(Layout)))
      std::memcpy(&out, &bytes_[offset], sizeof(Layout));
    return out;
  }

  // UTF-16LE text of `units` code units.
  template <typename String>
  bool utf16(uint64_t offset, uint64_t units, String* out) {
    uint64_t length = 0;
    if (mul_overflows(units, 2, &length)) {
      ok_ = false;
      return false;
    }
    if (!check(offset, length))
      return false;
    out->clear();
    out->reserve(static_cast<size_t>(units));
    for (uint64_t i = 0; i < units; ++i)
      out->push_back(static_cast<char16_t>(load_le16(&bytes_[offset + 2 * i])));
    return true;
  }

 private:
  bool check(uint64_t offset, uint64_t length) {
    if (range_fits(offset, length, bytes_.size()))
      return true;
    ok_ = false;
    return false;
  }

  std::span<const uint8_t> bytes_;
  bool ok_ = true;
};

}  // namespace vq::platform
