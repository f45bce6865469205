#include "tools/krtool/json_out.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/text/utf.h"

namespace krtool {

namespace {

bool is_high(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Writes the escape of one unit; returns the next place.
char* escape_unit(char* p, char16_t c) {
  static const char hex[] = "0123456789abcdef";
  *p++ = '\\';
  switch (c) {
    case '"': *p++ = '"'; return p;
    case '\\': *p++ = '\\'; return p;
    case '\n': *p++ = 'n'; return p;
    case '\r': *p++ = 'r'; return p;
    case '\t': *p++ = 't'; return p;
    default: break;
  }
  *p++ = 'u';
  for (int shift = 12; shift >= 0; shift -= 4)
    *p++ = hex[(c >> shift) & 15];
  return p;
}

// Whether UTF-8 text is plain ASCII that needs no escape.
bool plain_ascii(std::string_view text) {
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x80 || c == '"' || c == '\\')
      return false;
  }
  return true;
}

// Writes `text` as a JSON string literal at `p`, which has room for six bytes
// per unit and two more; returns the place after it.
char* write_json_string(char* p, std::u16string_view text) {
  *p++ = '"';
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      if (c >= 0x20 && c != u'"' && c != u'\\')
        *p++ = static_cast<char>(c);
      else
        p = escape_unit(p, c);
    } else if (c < 0x800) {
      *p++ = static_cast<char>(0xC0 | (c >> 6));
      *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (is_high(c) && i + 1 < text.size() && is_low(text[i + 1])) {
      const char32_t v = 0x10000 + ((char32_t{c} - 0xD800) << 10) + (char32_t{text[++i]} - 0xDC00);
      *p++ = static_cast<char>(0xF0 | (v >> 18));
      *p++ = static_cast<char>(0x80 | ((v >> 12) & 0x3F));
      *p++ = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (v & 0x3F));
    } else if (is_high(c) || is_low(c)) {
      p = escape_unit(p, c);  // a damaged name keeps its unit
    } else {
      *p++ = static_cast<char>(0xE0 | (c >> 12));
      *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  *p++ = '"';
  return p;
}

size_t json_room(std::u16string_view text) { return text.size() * 6 + 2; }

}  // namespace

void append_json_string(std::string& out, std::u16string_view text) {
  const size_t at = out.size();
  out.resize(at + json_room(text));
  out.resize(static_cast<size_t>(write_json_string(out.data() + at, text) - out.data()));
}

void append_json_string(std::string& out, std::string_view utf8) {
  if (!plain_ascii(utf8))
    return append_json_string(out, vq::text::from_utf8(utf8));
  out += '"';
  out += utf8;
  out += '"';
}

std::string json_string(std::u16string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

std::string json_string(std::string_view utf8) {
  std::string out;
  append_json_string(out, utf8);
  return out;
}

char* JsonLine::room(size_t bytes) {
  if (buffer_.size() - length_ < bytes)
    buffer_.resize(std::max(buffer_.size() * 2, length_ + bytes));
  return buffer_.data() + length_;
}

void JsonLine::key(std::string_view key) {
  if (length_ > 1)
    *room(1) = ',', ++length_;
  if (plain_ascii(key)) {
    // The program's own keys: copied in one piece with their quotes.
    char* p = room(key.size() + 3);
    *p++ = '"';
    std::memcpy(p, key.data(), key.size());
    p += key.size();
    *p++ = '"';
    *p++ = ':';
    length_ = static_cast<size_t>(p - buffer_.data());
    return;
  }
  const std::u16string wide = vq::text::from_utf8(key);
  length_ = static_cast<size_t>(write_json_string(room(json_room(wide) + 1), wide) - buffer_.data());
  buffer_[length_++] = ':';
}

JsonLine& JsonLine::add(std::string_view key, std::string_view raw_value) {
  this->key(key);
  std::memcpy(room(raw_value.size()), raw_value.data(), raw_value.size());
  length_ += raw_value.size();
  return *this;
}

JsonLine& JsonLine::str(std::string_view key, std::u16string_view text) {
  this->key(key);
  length_ = static_cast<size_t>(write_json_string(room(json_room(text)), text) - buffer_.data());
  return *this;
}

JsonLine& JsonLine::str(std::string_view key, std::string_view text) {
  if (!plain_ascii(text))
    return str(key, vq::text::from_utf8(text));
  this->key(key);
  char* p = room(text.size() + 2);
  *p++ = '"';
  std::memcpy(p, text.data(), text.size());
  p += text.size();
  *p++ = '"';
  length_ = static_cast<size_t>(p - buffer_.data());
  return *this;
}

JsonLine& JsonLine::num(std::string_view key, int64_t value) {
  this->key(key);
  char* p = room(24);
  length_ = static_cast<size_t>(std::to_chars(p, p + 24, value).ptr - buffer_.data());
  return *this;
}

JsonLine& JsonLine::unum(std::string_view key, uint64_t value) {
  this->key(key);
  char* p = room(24);
  length_ = static_cast<size_t>(std::to_chars(p, p + 24, value).ptr - buffer_.data());
  return *this;
}

JsonLine& JsonLine::flag(std::string_view key, bool value) { return add(key, value ? "true" : "false"); }

JsonLine& JsonLine::real(std::string_view key, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", value);
  return add(key, buf);
}

void JsonLine::print_line(std::FILE* out) {
  char* p = room(2);
  p[0] = '}';
  p[1] = '\n';
  std::fwrite(buffer_.data(), 1, length_ + 2, out);
}

}  // namespace krtool
