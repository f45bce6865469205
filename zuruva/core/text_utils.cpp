#include "zuruva/core/text_utils.h"

#include "platform/text/codepage.h"
#include "platform/text/utf.h"

namespace zuruva {

bool IsTrimmed(char16_t c) { return c == 32 || c < 30; }

void TrimLeft(std::u16string& text) {
  size_t n = 0;
  while (n < text.size() && IsTrimmed(text[n]))
    ++n;
  text.erase(0, n);
}

void TrimRight(std::u16string& text) {
  size_t n = text.size();
  while (n > 0 && IsTrimmed(text[n - 1]))
    --n;
  text.erase(n);
}

int ReplaceAll(std::u16string_view pattern, std::u16string_view replacement, std::u16string& text) {
  if (text.empty() || pattern.empty())
    return 0;
  int count = 0;
  for (size_t at = text.find(pattern); at != std::u16string::npos; at = text.find(pattern, at)) {
    text.replace(at, pattern.size(), replacement);
    at += replacement.size();
    ++count;
  }
  return count;
}

std::u16string ToLower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z')
      c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return out;
}

void FormatStringV(std::u16string_view format, std::span<const vq::text::FormatArg> args, std::u16string& out) {
  out = vq::text::format_args(format, args);
  if (out.size() > kMaxFormattedChars)
    out.clear();
}

bool MultiByteToWide(const std::string& bytes, std::u16string& out, uint32_t code_page) {
  out = code_page == CP_UTF8 ? vq::text::from_utf8(bytes) : vq::text::ansi_to_utf16(bytes);
  return true;
}

bool WideToMultiByte(const std::u16string& text, std::string& out, uint32_t code_page) {
  out = code_page == CP_UTF8 ? vq::text::to_utf8(text) : vq::text::utf16_to_ansi(text);
  return true;
}

bool MultiByteToWideSz(const char* text, std::u16string& out, uint32_t code_page) {
  out.clear();
  if (text == nullptr || (code_page != CP_UTF8 && code_page != CP_ACP))
    return false;
  return MultiByteToWide(text, out, code_page);
}

bool WideToMultiByteSz(const char16_t* text, std::string& out, uint32_t code_page) {
  out.clear();
  if (text == nullptr || (code_page != CP_UTF8 && code_page != CP_ACP))
    return false;
  return WideToMultiByte(text, out, code_page);
}

}  // namespace zuruva
