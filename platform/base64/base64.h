// Base64 (RFC 4648, standard alphabet, with '=' padding), in place of the
// system's binary-to-text conversions.
//
// Encoding writes one line: no line breaks, padded to a multiple of four.
// Decoding takes what those conversions take: line breaks, spaces and tabs
// between characters are skipped, and the padding may be left off; any
// other character outside the alphabet, a '=' before the end, or a length
// that leaves a lone sixth of a byte makes the text invalid. Any thread; no
// state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vq::platform {

std::string base64_encode(std::span<const uint8_t> bytes);
inline std::string base64_encode(std::string_view bytes) {
  return base64_encode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// nullopt for an invalid text; an empty text decodes to no bytes.
[[nodiscard]] std::optional<std::vector<uint8_t>> base64_decode(std::string_view text);

}  // namespace vq::platform
