// The bounded view every content test reads through. Positions are byte
// offsets from the start of the buffer; a comparison that would reach past
// the end does not match, and a field read past the end yields 0. Tests of
// fixed positions need no length checks of their own, so the classifiers
// never read outside the buffer they are given, whatever its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "engine/core/le.h"

namespace kr {

class signature_bytes {
 public:
  signature_bytes(const uint8_t* data, uint64_t length) : data_(data), length_(data ? length : 0) {}
  explicit signature_bytes(std::span<const uint8_t> bytes) : signature_bytes(bytes.data(), bytes.size()) {}

  const uint8_t* data() const { return data_; }
  uint64_t length() const { return length_; }
  bool has(uint64_t position, uint64_t count) const { return range_fits(position, count, length_); }

  uint8_t at(uint64_t position) const { return position < length_ ? data_[position] : 0; }
  uint16_t le16(uint64_t position) const { return has(position, 2) ? load_le16(data_ + position) : 0; }
  uint32_t le32(uint64_t position) const { return has(position, 4) ? load_le32(data_ + position) : 0; }
  uint16_t be16(uint64_t position) const {
    return has(position, 2) ? static_cast<uint16_t>((data_[position] << 8) | data_[position + 1]) : 0;
  }
  uint32_t be32(uint64_t position) const {
    return has(position, 4) ? (uint32_t{be16(position)} << 16) | be16(position + 2) : 0;
  }

  // The bytes of `text` stand at `position`.
  bool equals(uint64_t position, std::string_view text) const {
    return has(position, text.size()) && std::memcmp(data_ + position, text.data(), text.size()) == 0;
  }
  bool equals(uint64_t position, std::span<const uint8_t> bytes) const {
    return has(position, bytes.size()) && std::memcmp(data_ + position, bytes.data(), bytes.size()) == 0;
  }
  // The same, ASCII letters compared without case.
  bool equals_ignoring_case(uint64_t position, std::string_view text) const;
  // `count` zero bytes stand at `position`.
  bool zeros(uint64_t position, uint64_t count) const;

 private:
  const uint8_t* data_;
  uint64_t length_;
};

// ASCII lower case; other bytes unchanged.
inline uint8_t ascii_lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

inline bool signature_bytes::equals_ignoring_case(uint64_t position, std::string_view text) const {
  if (!has(position, text.size()))
    return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (ascii_lower(data_[position + i]) != ascii_lower(static_cast<uint8_t>(text[i])))
      return false;
  }
  return true;
}

inline bool signature_bytes::zeros(uint64_t position, uint64_t count) const {
  if (!has(position, count))
    return false;
  for (uint64_t i = 0; i < count; ++i) {
    if (data_[position + i] != 0)
      return false;
  }
  return true;
}

}  // namespace kr
