// Minimal JSON text output for krtool's one-object-per-line format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace krtool {

// A JSON string literal of UTF-16 text: UTF-8 for ordinary characters,
// \uXXXX for control characters and unpaired surrogates (so damaged names
// stay valid JSON and keep their units).
std::string json_string(std::u16string_view text);
std::string json_string(std::string_view utf8);

// Builds {"key":value,...} in insertion order.
class JsonLine {
 public:
  JsonLine& add(std::string_view key, std::string_view raw_value);
  JsonLine& str(std::string_view key, std::u16string_view text);
  JsonLine& str(std::string_view key, std::string_view text);
  JsonLine& num(std::string_view key, int64_t value);
  JsonLine& unum(std::string_view key, uint64_t value);
  JsonLine& real(std::string_view key, double value);
  JsonLine& flag(std::string_view key, bool value);
  std::string text() const { return body_ + "}"; }

 private:
  std::string body_ = "{";
};

}  // namespace krtool
