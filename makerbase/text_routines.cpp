#include "makerbase/text_routines.h"

#include "common/json_utils.h"
#include "platform/text/codepage.h"
#include "platform/text/percent_decode.h"
#include "platform/text/utf.h"

namespace {

bool MustEscape(uint8_t byte, bool escape_percent) {
  if (byte <= 0x20 || byte >= 0x7F)
    return true;
  if (byte == '%')
    return escape_percent;
  return std::string_view("\"#<>[\\]^`{|}~").find(static_cast<char>(byte)) != std::string_view::npos;
}

std::u16string PercentEncode(std::string_view bytes, bool escape_percent) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::u16string out;
  out.reserve(bytes.size() * 3);
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (MustEscape(byte, escape_percent)) {
      out += u'%';
      out += static_cast<char16_t>(kDigits[byte >> 4]);
      out += static_cast<char16_t>(kDigits[byte & 15]);
    } else {
      out += static_cast<char16_t>(byte);
    }
  }
  return out;
}

// Lengths of the UTF-8 sequence a lead byte starts (0: not a lead byte).
size_t SequenceLength(uint8_t lead) {
  if (lead < 0x80)
    return 1;
  if (lead >= 0xC2 && lead <= 0xDF)
    return 2;
  if (lead >= 0xE0 && lead <= 0xEF)
    return 3;
  if (lead >= 0xF0 && lead <= 0xF4)
    return 4;
  return 0;
}

}  // namespace

// UTF-8 is always known, so this cannot fail.
void UseSystemAnsiCodePage() { (void)vq::text::set_ansi_code_page("UTF-8"); }

std::u16string AnsiToWide(const char* text) { return text ? vq::text::ansi_to_utf16(text) : std::u16string(); }

std::u16string AnsiToWide(std::string_view text) { return vq::text::ansi_to_utf16(text); }

bool IsUtf8Text(const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (count < 2)
    return true;
  if (!bytes)
    return false;
  // Zero 16-bit units point to UTF-16 or binary data.
  for (size_t i = 0; i + 2 <= count - 2; i += 2) {
    if (bytes[i] == 0 && bytes[i + 1] == 0)
      return false;
  }
  if ((bytes[0] == 0xFF && bytes[1] == 0xFE) || count <= 2)
    return false;
  if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    return true;
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] >= 0x80 && bytes[i] <= 0xBF)
      continue;
    if (SequenceLength(bytes[i]) == 0)
      return false;
  }
  if (count == 3)
    return false;
  bool multi_byte = false;
  for (size_t i = 0; i + 3 <= count;) {
    const size_t length = SequenceLength(bytes[i]);
    if (length == 0)
      return false;  // a continuation byte without its lead
    if (i + length > count)
      break;  // cut off at the end of the buffer
    for (size_t k = 1; k < length; ++k) {
      if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF)
        return false;
    }
    multi_byte = multi_byte || length > 1;
    i += length;
  }
  return multi_byte;
}

std::u16string UrlUnescape(std::string_view text, int mode) {
  if (text.empty() || (mode != 0 && mode != 1))
    return {};
  const std::string bytes = vq::text::percent_decode(text).bytes;
  if (mode == 1 && IsUtf8Text(bytes.data(), bytes.size()))
    return AnsiToWide(vq::text::utf16_to_ansi(vq::text::from_utf8(bytes)));
  return AnsiToWide(std::string_view(bytes));
}

std::u16string UrlEscape(std::u16string_view text, int mode, uint32_t flags) {
  if (text.empty())
    return {};
  const bool escape_percent = (flags & kUrlEscapePercent) != 0;
  if (mode == 0 || mode == 1)
    return PercentEncode(vq::text::to_utf8(text), escape_percent);
  if (mode == 2)
    return PercentEncode(vq::text::utf16_to_ansi(text), escape_percent);
  return {};
}

std::u16string StripLongPathPrefix(std::u16string_view path) {
  constexpr std::u16string_view kPrefix = u"\\\\?\\";
  if (path.substr(0, kPrefix.size()) == kPrefix)
    path.remove_prefix(kPrefix.size());
  return std::u16string(path);
}

bool JsonGetIntOrBool(const Json::Value& value, int& out) {
  if (value.isBool()) {
    out = value.asBool() ? 1 : 0;
    return true;
  }
  return JsonGetInt(value, out);
}
