#include "platform/text/utf.h"

#include <algorithm>

#include "platform/text/case_fold.h"

namespace vq::text {

size_t u16_length(const char16_t* s) {
  if (!s)
    return 0;
  size_t n = 0;
  while (s[n])
    ++n;
  return n;
}

std::u16string u16_from(const char16_t* s) { return s ? std::u16string(s, u16_length(s)) : std::u16string(); }

namespace {

bool is_high(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The code point at s[i], moving i past it: a surrogate pair makes one, a
// lone surrogate stands for itself.
char32_t next_code_point(std::u16string_view s, size_t& i) {
  char32_t c = s[i++];
  if (is_high(c) && i < s.size() && is_low(s[i]))
    c = 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
  return c;
}

}  // namespace

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string to_utf8(std::u16string_view s) {
  // ASCII, most text, is copied unit by unit into room made once.
  size_t ascii = 0;
  while (ascii < s.size() && s[ascii] < 0x80)
    ++ascii;
  std::string out(ascii, '\0');
  for (size_t i = 0; i < ascii; ++i)
    out[i] = static_cast<char>(s[i]);
  for (size_t i = ascii; i < s.size();)
    append_utf8(out, next_code_point(s, i));
  return out;
}

std::u16string from_utf8(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  auto cont = [&](size_t k) { return k < s.size() && (byte(k) & 0xC0) == 0x80; };
  while (i < s.size()) {
    unsigned char b = byte(i);
    char32_t c = 0;
    size_t len = 0;
    if (b < 0x80) {
      c = b;
      len = 1;
    } else if (b >= 0xC2 && b < 0xE0 && cont(i + 1)) {
      c = ((b & 0x1F) << 6) | (byte(i + 1) & 0x3F);
      len = 2;
    } else if (b >= 0xE0 && b < 0xF0 && cont(i + 1) && cont(i + 2)) {
      c = ((b & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
      len = c >= 0x800 ? 3 : 0;  // overlong forms are not text
    } else if (b >= 0xF0 && b < 0xF5 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      c = ((b & 0x07) << 18) | ((byte(i + 1) & 0x3F) << 12) | ((byte(i + 2) & 0x3F) << 6) | (byte(i + 3) & 0x3F);
      len = (c >= 0x10000 && c <= 0x10FFFF) ? 4 : 0;
    }
    if (len == 0) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += len;
  }
  return out;
}

std::u16string widen_ascii(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (char ch : s)
    out += static_cast<char16_t>(static_cast<unsigned char>(ch));
  return out;
}

bool equals_ignore_case(std::u16string_view a, std::u16string_view b) {
  // Folding keeps a code point in its plane, so texts of other lengths
  // differ and both walks keep step.
  if (a.size() != b.size())
    return false;
  for (size_t i = 0, j = 0; i < a.size();) {
    if (fold_code_point(next_code_point(a, i)) != fold_code_point(next_code_point(b, j)))
      return false;
  }
  return true;
}

namespace {

template <typename Char>
bool equals_ignore_ascii_case_of(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  const auto lower = [](Char c) { return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c + ('a' - 'A')) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](Char x, Char y) { return lower(x) == lower(y); });
}

}  // namespace

bool equals_ignore_ascii_case(std::u16string_view a, std::u16string_view b) {
  return equals_ignore_ascii_case_of(a, b);
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) { return equals_ignore_ascii_case_of(a, b); }

}  // namespace vq::text
