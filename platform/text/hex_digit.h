// The value of one hexadecimal digit, for every parser of hex text (escapes,
// stored binary values, colours, serial numbers).
#pragma once

namespace vq::text {

// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other
// character.
constexpr int hex_digit_value(char32_t c) {
  if (c >= U'0' && c <= U'9')
    return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f')
    return static_cast<int>(c - U'a') + 10;
  if (c >= U'A' && c <= U'F')
    return static_cast<int>(c - U'A') + 10;
  return -1;
}
// The same for UTF-16 units, and for bytes of UTF-8 or any other single-byte
// text (a negative char is no digit).
constexpr int hex_digit_value(char16_t c) { return hex_digit_value(static_cast<char32_t>(c)); }
constexpr int hex_digit_value(char c) { return hex_digit_value(static_cast<char32_t>(static_cast<unsigned char>(c))); }

}  // namespace vq::text
