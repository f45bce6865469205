// Little-endian fields of on-disk layouts (platform/endian), and the checked
// arithmetic for offsets computed from on-disk values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/endian/little_endian.h"

namespace kr {

using vq::platform::Le16;
using vq::platform::Le32;
using vq::platform::Le64;
using vq::platform::LeInt;
using vq::platform::load_le16;
using vq::platform::load_le32;
using vq::platform::load_le64;
using vq::platform::store_le16;
using vq::platform::store_le32;
using vq::platform::store_le64;

// Checked 64-bit arithmetic for offsets computed from on-disk values.
inline bool add_overflows(uint64_t a, uint64_t b, uint64_t* out) { return __builtin_add_overflow(a, b, out); }
inline bool mul_overflows(uint64_t a, uint64_t b, uint64_t* out) { return __builtin_mul_overflow(a, b, out); }

// True when [offset, offset + length) lies inside [0, size).
inline bool range_fits(uint64_t offset, uint64_t length, uint64_t size) {
  return offset <= size && length <= size - offset;
}

inline bool is_power_of_two(uint64_t v) { return v && !(v & (v - 1)); }

}  // namespace kr
