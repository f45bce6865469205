#include "platform/text/guid_text.h"

namespace vq::text {

void stamp_guid_version(GuidBytes& bytes, int version) {
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | ((version & 0x0F) << 4));
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
}

std::string guid_text(const GuidBytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10)
      text.push_back('-');
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

// Built in place: at -O3 GCC 12 takes "literal + temporary" for an
// overlapping copy.
std::string braced_guid_text(const GuidBytes& bytes) {
  std::string text = "{";
  text += guid_text(bytes);
  text += '}';
  return text;
}

}  // namespace vq::text
