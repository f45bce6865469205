// String helpers the framework shares: trimming, replacing,
// printf-style formatting and code-page conversions. Wide text is UTF-16.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/wformat.h"

namespace zuruva {

inline constexpr uint32_t CP_ACP = 0;
inline constexpr uint32_t CP_UTF8 = 65001;
// The longest formatted text; longer results come back empty.
inline constexpr size_t kMaxFormattedChars = 33554432;

// Whether a character is trimmed: a space, or a control code below 30 (30
// and 31 are kept).
bool IsTrimmed(char16_t c);
void TrimLeft(std::u16string& text);
void TrimRight(std::u16string& text);
// Replaces every occurrence left to right without overlap; returns how many.
int ReplaceAll(std::u16string_view pattern, std::u16string_view replacement, std::u16string& text);
// An ASCII-lowered copy.
std::u16string ToLower(std::u16string_view text);

// The C runtime's wide printf ("%s" takes wide text), through the product's
// one formatter. A result longer than kMaxFormattedChars is empty.
void FormatStringV(std::u16string_view format, std::span<const vq::text::FormatArg> args, std::u16string& out);
template <typename... Args>
std::u16string FormatString(std::u16string_view format, const Args&... args) {
  std::u16string out;
  if constexpr (sizeof...(Args) == 0) {
    FormatStringV(format, {}, out);
  } else {
    const vq::text::FormatArg list[] = {vq::text::FormatArg(args)...};
    FormatStringV(format, list, out);
  }
  return out;
}

// Code pages: CP_UTF8, or CP_ACP (the product's configurable narrow code
// page). Whole strings, embedded NULs included; always true.
bool MultiByteToWide(const std::string& bytes, std::u16string& out, uint32_t code_page);
bool WideToMultiByte(const std::u16string& text, std::string& out, uint32_t code_page);
// NUL-terminated text; false and `out` emptied for null text or another
// code page.
bool MultiByteToWideSz(const char* text, std::u16string& out, uint32_t code_page);
bool WideToMultiByteSz(const char16_t* text, std::string& out, uint32_t code_page);

}  // namespace zuruva
