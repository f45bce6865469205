#include "common/text_utils.h"

#include <ctime>
#include <random>

#include "platform/md5/md5.h"
#include "platform/text/codepage.h"
#include "platform/text/guid_text.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"

using vq::text::nformat;
using vq::text::wformat;

std::string WideToUtf8(const char16_t* text) { return text ? WideToUtf8(std::u16string_view(text)) : std::string(); }

std::string WideToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c == 0) {
      out += "\xC0\x80";
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Utf8ToWide(const char* text) { return text ? vq::text::from_utf8(text) : std::u16string(); }

std::u16string Utf8ToWide(std::string_view text) { return vq::text::from_utf8(text); }

std::string Utf8ToAnsi(const char* text) {
  return text ? vq::text::utf16_to_ansi(vq::text::from_utf8(text)) : std::string();
}

std::string WideToAnsi(const char16_t* text) { return text ? vq::text::utf16_to_ansi(text) : std::string(); }

std::string WideToUtf8String(std::u16string_view text) { return vq::text::to_utf8(text); }

std::u16string Utf8ToWideString(std::string_view text) { return vq::text::from_utf8(text); }

std::string Md5HexString(const void* bytes, size_t count) {
  if (!bytes || count == 0)
    return {};
  MD5_CTX md5;
  md5.Update(bytes, count);
  uint8_t digest[16];
  md5.Final(digest);
  std::string hex;
  for (uint8_t b : digest)
    hex += nformat("%02x", b);
  return hex;
}

std::string Md5OfWideString(const char16_t* text) {
  std::string utf8 = WideToUtf8(text);
  return Md5HexString(utf8.data(), utf8.size());
}

std::u16string NewGuidText() {
  std::random_device entropy;
  vq::text::GuidBytes b;
  for (size_t i = 0; i < b.size(); i += 4) {
    uint32_t word = entropy();
    for (size_t k = 0; k < 4; ++k)
      b[i + k] = static_cast<uint8_t>(word >> (8 * k));
  }
  vq::text::stamp_guid_version(b, 4);
  return vq::text::from_utf8(vq::text::braced_guid_text(b));
}

std::u16string NewGuidDigits() {
  std::u16string digits;
  for (char16_t c : NewGuidText()) {
    if (c != u'{' && c != u'}' && c != u'-')
      digits += c;
  }
  return digits;
}

std::string CreateUniqueId() { return Md5OfWideString(NewGuidText().c_str()); }

namespace {

// Reads 1 to `max_digits` digits at `pos` into a value within [low, high].
bool ReadField(std::u16string_view text, size_t& pos, int max_digits, int low, int high, int* out) {
  int value = 0, digits = 0;
  while (digits < max_digits && pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
    value = value * 10 + (text[pos++] - u'0');
    ++digits;
  }
  *out = value;
  return digits > 0 && value >= low && value <= high;
}

bool ReadChar(std::u16string_view text, size_t& pos, char16_t c) {
  if (pos >= text.size() || text[pos] != c)
    return false;
  ++pos;
  return true;
}

bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

}  // namespace

int64_t ParseTimeText(const char16_t* text) {
  if (!text)
    return 0;
  // The pattern "%Y/%m/%d %H:%M:%S": white space in the pattern matches any
  // run of white space, text after the seconds is ignored.
  std::u16string_view in(text);
  size_t pos = 0;
  std::tm tm{};
  int year = 0, month = 0;
  while (pos < in.size() && IsSpace(in[pos]))
    ++pos;
  bool ok = ReadField(in, pos, 4, 0, 9999, &year) && ReadChar(in, pos, u'/') && ReadField(in, pos, 2, 1, 12, &month) &&
            ReadChar(in, pos, u'/') && ReadField(in, pos, 2, 1, 31, &tm.tm_mday);
  while (ok && pos < in.size() && IsSpace(in[pos]))
    ++pos;
  // A date alone is midnight of that day: FAT records stamped 00:00:00 carry
  // their date without a time.
  bool date_only = ok && pos == in.size();
  ok = ok && (date_only || (ReadField(in, pos, 2, 0, 23, &tm.tm_hour) && ReadChar(in, pos, u':') &&
                            ReadField(in, pos, 2, 0, 59, &tm.tm_min) && ReadChar(in, pos, u':') &&
                            ReadField(in, pos, 2, 0, 60, &tm.tm_sec)));
  if (!ok)
    return 0;
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_isdst = -1;  // summer or winter time as the rules say for that date
  std::time_t value = std::mktime(&tm);
  return value == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(value);
}

std::u16string FormatFileSize(uint64_t bytes) {
  static const char16_t* const kUnits[] = {u"Byte", u"KB", u"MB", u"GB", u"TB", u"PB"};
  if (bytes == UINT64_MAX)
    return u"-";
  if (bytes == 0)
    return u"0.00 KB";
  if (bytes < 1024)
    return wformat(u"%d Byte", static_cast<int>(bytes));
  int unit = 1;
  uint64_t value = bytes;
  while ((value >= 1024000 || value > UINT32_MAX) && unit < 5) {
    value >>= 10;
    ++unit;
  }
  const uint64_t whole = value >> 10;
  const uint64_t thousandths = ((value - whole * 1024) * 1000) >> 10;
  if (whole > 0 && thousandths == 0)
    return wformat(u"%I64u.00 %s", whole, kUnits[unit]);
  return wformat(u"%3.2f %s", static_cast<double>(whole) + static_cast<double>(thousandths) / 1000.0, kUnits[unit]);
}
