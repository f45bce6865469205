// Minimal JSON text output for krtool's one-object-per-line format.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace krtool {

// A JSON string literal of UTF-16 text: UTF-8 for ordinary characters,
// \uXXXX for control characters and unpaired surrogates (so damaged names
// stay valid JSON and keep their units).
std::string json_string(std::u16string_view text);
std::string json_string(std::string_view utf8);
// The same, appended to `out`.
void append_json_string(std::string& out, std::u16string_view text);
void append_json_string(std::string& out, std::string_view utf8);

// Builds {"key":value,...} in insertion order. Every record of a scan is
// printed as one, so members are written straight into a buffer kept from
// line to line, without temporaries.
class JsonLine {
 public:
  JsonLine& add(std::string_view key, std::string_view raw_value);
  JsonLine& str(std::string_view key, std::u16string_view text);
  JsonLine& str(std::string_view key, std::string_view text);
  JsonLine& num(std::string_view key, int64_t value);
  JsonLine& unum(std::string_view key, uint64_t value);
  JsonLine& real(std::string_view key, double value);
  JsonLine& flag(std::string_view key, bool value);
  std::string text() const { return std::string(buffer_.data(), length_) + "}"; }
  // Empties the object for reuse (its room is kept).
  void clear() { length_ = 1; }
  // Writes the object and a line end.
  void print_line(std::FILE* out);

 private:
  // Room for `bytes` more; the place to write them.
  char* room(size_t bytes);
  // Starts the next member: a comma when needed, the key and a colon.
  void key(std::string_view key);

  std::string buffer_ = std::string(256, '{');
  size_t length_ = 1;  // buffer_[0, length_) is the object so far
};

}  // namespace krtool
