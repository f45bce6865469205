#include "engine/core/fat_helpers.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string_view>

#include "engine/core/le.h"
#include "platform/text/case_fold.h"
#include "platform/text/codepage.h"
#include "platform/time/local_time.h"

namespace kr {

bool is_forbidden_name_char(uint32_t c) {
  switch (c) {
    case 0x5C:
    case 0x2F:
    case 0x3A:
    case 0x2A:
    case 0x3F:
    case 0x22:
    case 0x3C:
    case 0x3E:
    case 0x7C: return true;
    default: return false;
  }
}

namespace {

bool is_control(uint8_t c) { return c < 0x20 || c == 0x7F; }

}  // namespace

void prepend_lfn_entry(std::u16string& name, const uint8_t* entry) {
  struct Piece {
    int offset, count;
  };
  // Last run first, each inserted at the front, so the name reads 1, 14, 28.
  const Piece pieces[] = {{28, 2}, {14, 6}, {1, 5}};
  for (int p = 0; p < 3; ++p) {
    std::u16string part;
    for (int i = 0; i < pieces[p].count; ++i) {
      char16_t c = static_cast<char16_t>(load_le16(entry + pieces[p].offset + size_t{2} * i));
      if (c == 0x0000 || c == 0xFFFF)
        break;
      if (is_forbidden_name_char(c)) {
        if (p != 0)
          name.clear();
        return;
      }
      part += c;
    }
    name.insert(0, part);
  }
}

namespace {

// One name part (8 or 3 bytes) up to its first blank; false on a forbidden or
// control character.
bool short_part(const uint8_t* bytes, int count, std::string& out) {
  for (int i = 0; i < count; ++i) {
    uint8_t c = bytes[i];
    if (c == ' ')
      break;
    if (is_forbidden_name_char(c) || is_control(c))
      return false;
    out += static_cast<char>(c);
  }
  return true;
}

// Short names are stored in the OEM code page. The case flags apply to the
// decoded text, so that capitals outside ASCII follow as well.
std::u16string decode_short_part(const std::string& bytes, bool lower) {
  std::u16string text = vq::text::oem_to_utf16(bytes);
  if (lower) {
    for (char16_t& c : text)
      c = vq::text::lower_case(c);
  }
  return text;
}

}  // namespace

void decode_short_name(std::u16string& name, const uint8_t* entry) {
  uint8_t flags = entry[12];
  std::string base, ext;
  if (!short_part(entry, 8, base) || base.empty())
    return;
  if (!short_part(entry + 8, 3, ext))
    return;
  if (entry[0] == 0xE5)
    base[0] = '#';
  std::u16string text = decode_short_part(base, flags == 0x18 || flags == 0x08);
  if (!ext.empty())
    text += u'.' + decode_short_part(ext, flags == 0x18 || flags == 0x10);
  name = std::move(text);
}

void split_short_name(std::u16string& base, std::u16string& extension, const uint8_t* entry) {
  uint8_t flags = entry[12];
  std::string b, e;
  for (int i = 0; i < 8 && entry[i] != ' '; ++i)
    b += static_cast<char>(entry[i]);
  if (b.empty())
    return;
  for (int i = 8; i < 11 && entry[i] != ' '; ++i)
    e += static_cast<char>(entry[i]);
  base = decode_short_part(b, flags == 0x18 || flags == 0x08);
  extension = decode_short_part(e, true);
}

namespace {

bool part_clean(const uint8_t* bytes, int count) {
  for (int i = 0; i < count && bytes[i] != ' '; ++i) {
    if (is_forbidden_name_char(bytes[i]) || is_control(bytes[i]))
      return false;
  }
  return true;
}

}  // namespace

bool validate_dir_entries(const uint8_t* entries, uint32_t length, uint32_t cluster_limit) {
  if (!entries)
    return false;
  bool any = false;
  for (uint32_t at = 0; at + 32 <= length; at += 32) {
    const uint8_t* e = entries + at;
    uint8_t attr = e[11];
    if (attr == 0x00 || attr == 0x0F)
      continue;
    if (attr >= 0x3F || ((attr & 0x08) && attr != 0x08))
      return false;
    uint32_t low = load_le16(e + 26);
    uint32_t first = (uint32_t{load_le16(e + 20)} << 16) | low;
    uint8_t flags = e[12];
    if (low >= cluster_limit || first >= cluster_limit)
      return false;
    if (flags != 0x00 && flags != 0x08 && flags != 0x10 && flags != 0x18)
      return false;
    if (e[0] == ' ')
      return false;  // empty name part
    if (!part_clean(e, 8) || !part_clean(e + 8, 3))
      return false;
    any = true;
  }
  return any;
}

namespace {

// Writes "yyyy/mm/dd" or "yyyy/mm/dd hh:mm:ss" into a 20-unit buffer without
// the general formatter: every reported record carries three of these.
// Fields print as stored (at least two digits, four for the year); the text is
// cut at 19 units.
void put_time_text(char16_t* out, int64_t year, int64_t month, int64_t day, int64_t hours, int64_t minutes,
                   int64_t seconds, bool with_time) {
  auto two = [](int64_t v) { return v >= 0 && v < 100; };
  if (year >= 0 && year < 10000 && two(month) && two(day) && two(hours) && two(minutes) && two(seconds)) {
    // Every real date: fixed places, no digit loop.
    auto put = [&out](size_t at, int64_t v, int width) {
      for (int k = width - 1; k >= 0; --k, v /= 10)
        out[at + static_cast<size_t>(k)] = static_cast<char16_t>(u'0' + v % 10);
    };
    put(0, year, 4);
    out[4] = u'/';
    put(5, month, 2);
    out[7] = u'/';
    put(8, day, 2);
    if (!with_time) {
      out[10] = 0;
      return;
    }
    out[10] = u' ';
    put(11, hours, 2);
    out[13] = u':';
    put(14, minutes, 2);
    out[16] = u':';
    put(17, seconds, 2);
    out[19] = 0;
    return;
  }
  char16_t text[64];
  size_t n = 0;
  auto number = [&](int64_t v, int width) {
    char16_t digits[24];
    int count = 0;
    bool negative = v < 0;
    uint64_t u = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
      digits[count++] = static_cast<char16_t>(u'0' + u % 10);
      u /= 10;
    } while (u);
    while (count < width)
      digits[count++] = u'0';
    if (negative)
      text[n++] = u'-';
    while (count)
      text[n++] = digits[--count];
  };
  number(year, 4);
  text[n++] = u'/';
  number(month, 2);
  text[n++] = u'/';
  number(day, 2);
  if (with_time) {
    text[n++] = u' ';
    number(hours, 2);
    text[n++] = u':';
    number(minutes, 2);
    text[n++] = u':';
    number(seconds, 2);
  }
  n = std::min<size_t>(n, 19);
  std::copy(text, text + n, out);
  out[n] = 0;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(int64_t z, int64_t* year, int64_t* month, int64_t* day) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  *day = doy - (153 * mp + 2) / 5 + 1;
  *month = mp < 10 ? mp + 3 : mp - 9;
  *year = yoe + era * 400 + (*month <= 2 ? 1 : 0);
}

}  // namespace

void fat_time_text(char16_t* out, uint16_t date, uint16_t time, uint8_t hundredths) {
  if (!out || date == 0)
    return;
  int year = (date >> 9) + 1980, month = (date >> 5) & 15, day = date & 31;
  int hours = time >> 11, minutes = (time >> 5) & 63, seconds = (time & 31) * 2 + hundredths / 100;
  put_time_text(out, year, month, day, hours, minutes, seconds, time != 0);
}

void filetime_text(char16_t* out, uint64_t filetime) {
  if (!out || filetime == 0 || filetime > static_cast<uint64_t>(INT64_MAX))
    return;
  // 100-ns ticks since 1601 to seconds since 1970, in local time.
  int64_t seconds = (static_cast<int64_t>(filetime) - 116444736000000000LL) / 10000000LL;
  // A record's three times, and files written together, mostly share their
  // second: the last text is kept.
  thread_local int64_t last_seconds = INT64_MIN;
  thread_local char16_t last_text[20] = {};
  if (seconds == last_seconds) {
    std::copy(last_text, last_text + 20, out);
    return;
  }
  std::optional<int64_t> offset = vq::platform::local_utc_offset(seconds);
  if (!offset)
    return;
  int64_t local = seconds + *offset;
  int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  int64_t in_day = local - days * 86400;
  int64_t year, month, day;
  civil_from_days(days, &year, &month, &day);
  put_time_text(out, year, month, day, in_day / 3600, in_day / 60 % 60, in_day % 60, true);
  std::copy(out, out + 20, last_text);
  last_seconds = seconds;
}

}  // namespace kr
