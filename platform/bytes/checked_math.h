// Checked 64-bit arithmetic for offsets and lengths computed from outside
// values (on-disk structures, files, messages), where a wrap-around would
// turn a bad value into a plausible one.
#pragma once

#include <cstdint>

namespace vq::platform {

// True (and *out unspecified) when a + b, or a * b, does not fit.
inline bool add_overflows(uint64_t a, uint64_t b, uint64_t* out) { return __builtin_add_overflow(a, b, out); }
inline bool mul_overflows(uint64_t a, uint64_t b, uint64_t* out) { return __builtin_mul_overflow(a, b, out); }

// True when [offset, offset + length) lies inside [0, size).
inline bool range_fits(uint64_t offset, uint64_t length, uint64_t size) {
  return offset <= size && length <= size - offset;
}

inline bool is_power_of_two(uint64_t v) { return v && !(v & (v - 1)); }

}  // namespace vq::platform
