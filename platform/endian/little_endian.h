// Little-endian fields of binary layouts (on-disk structures, wire
// formats): byte arrays with alignment 1, so a layout struct can be laid
// over any buffer at any offset and pinned with static_assert.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vq::platform {

template <typename T>
struct LeInt {
  unsigned char bytes[sizeof(T)];

  T get() const {
    T v = 0;
    for (size_t i = sizeof(T); i-- > 0;)
      v = static_cast<T>((v << 8) | bytes[i]);
    return v;
  }
  void set(T v) {
    for (size_t i = 0; i < sizeof(T); ++i) {
      bytes[i] = static_cast<unsigned char>(v & 0xFF);
      v = static_cast<T>(v >> 8);
    }
  }
};

using Le16 = LeInt<uint16_t>;
using Le32 = LeInt<uint32_t>;
using Le64 = LeInt<uint64_t>;
static_assert(sizeof(Le64) == 8 && alignof(Le64) == 1);

inline uint16_t load_le16(const void* p) {
  const auto* b = static_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t load_le32(const void* p) {
  const auto* b = static_cast<const unsigned char*>(p);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
inline uint64_t load_le64(const void* p) {
  const auto* b = static_cast<const unsigned char*>(p);
  return load_le32(b) | (static_cast<uint64_t>(load_le32(b + 4)) << 32);
}
inline void store_le16(void* p, uint16_t v) {
  auto* b = static_cast<unsigned char*>(p);
  b[0] = static_cast<unsigned char>(v);
  b[1] = static_cast<unsigned char>(v >> 8);
}
inline void store_le32(void* p, uint32_t v) {
  store_le16(p, static_cast<uint16_t>(v));
  store_le16(static_cast<unsigned char*>(p) + 2, static_cast<uint16_t>(v >> 16));
}
inline void store_le64(void* p, uint64_t v) {
  store_le32(p, static_cast<uint32_t>(v));
  store_le32(static_cast<unsigned char*>(p) + 4, static_cast<uint32_t>(v >> 32));
}

}  // namespace vq::platform
