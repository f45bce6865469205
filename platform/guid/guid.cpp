#include "platform/guid/guid.h"

#include <random>

#include "platform/text/wformat.h"

namespace vq::platform {

Guid new_guid() {
  std::random_device entropy;
  Guid b;
  for (size_t i = 0; i < b.size(); i += 4) {
    const uint32_t word = entropy();
    for (size_t k = 0; k < 4; ++k)
      b[i + k] = static_cast<uint8_t>(word >> (8 * k));
  }
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return b;
}

std::u16string guid_text(const Guid& b) {
  return text::wformat(u"{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0], b[1], b[2],
                       b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

std::u16string guid_digits(const Guid& guid) {
  std::u16string digits;
  for (const char16_t c : guid_text(guid)) {
    if (c != u'{' && c != u'}' && c != u'-')
      digits.push_back(c);
  }
  return digits;
}

}  // namespace vq::platform
