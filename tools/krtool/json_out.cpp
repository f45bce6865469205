#include "tools/krtool/json_out.h"

#include <cstdio>

#include "platform/text/utf.h"

namespace krtool {

namespace {

void escape_ascii(std::string& out, char32_t c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  if (c < 0x20) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
    out += buf;
  } else {
    out += static_cast<char>(c);
  }
}

}  // namespace

std::string json_string(std::u16string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out += vq::text::to_utf8(text.substr(i, 2));
      ++i;
    } else if (high || low) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    } else if (c < 0x80) {
      escape_ascii(out, c);
    } else {
      out += vq::text::to_utf8(text.substr(i, 1));
    }
  }
  return out + "\"";
}

std::string json_string(std::string_view utf8) { return json_string(vq::text::from_utf8(utf8)); }

JsonLine& JsonLine::add(std::string_view key, std::string_view raw_value) {
  if (body_.size() > 1)
    body_ += ",";
  body_ += json_string(key);
  body_ += ":";
  body_ += raw_value;
  return *this;
}

JsonLine& JsonLine::str(std::string_view key, std::u16string_view text) { return add(key, json_string(text)); }
JsonLine& JsonLine::str(std::string_view key, std::string_view text) { return add(key, json_string(text)); }
JsonLine& JsonLine::num(std::string_view key, int64_t value) { return add(key, std::to_string(value)); }
JsonLine& JsonLine::unum(std::string_view key, uint64_t value) { return add(key, std::to_string(value)); }
JsonLine& JsonLine::flag(std::string_view key, bool value) { return add(key, value ? "true" : "false"); }

JsonLine& JsonLine::real(std::string_view key, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", value);
  return add(key, buf);
}

}  // namespace krtool
