#include "platform/desktop/desktop_entry_text.h"

namespace vq::platform {

std::string ExecArgument(std::string_view argument) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string text;
  const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  if (quote)
    text.push_back('"');
  for (const char c : argument) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
      text.push_back('\\');
    if (c == '%')
      text.push_back('%');
    text.push_back(c);
  }
  if (quote)
    text.push_back('"');
  return text;
}

std::string EscapeDesktopValue(std::string_view value) {
  std::string text;
  for (const char c : value) {
    switch (c) {
      case '\\': text += "\\\\"; break;
      case '\n': text += "\\n"; break;
      case '\t': text += "\\t"; break;
      case '\r': text += "\\r"; break;
      default: text.push_back(c);
    }
  }
  return text;
}

}  // namespace vq::platform
