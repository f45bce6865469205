#include "platform/text/percent_decode.h"

#include "platform/text/hex_digit.h"

namespace vq::text {

PercentDecoded percent_decode(std::string_view text) {
  PercentDecoded out;
  out.bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.bytes += text[i];
      continue;
    }
    const int high = i + 2 < text.size() ? hex_digit_value(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hex_digit_value(text[i + 2]) : -1;
    if (high < 0 || low < 0) {
      out.bytes += '%';
      out.well_formed = false;
      continue;
    }
    out.bytes += static_cast<char>(high << 4 | low);
    i += 2;
  }
  return out;
}

}  // namespace vq::text
