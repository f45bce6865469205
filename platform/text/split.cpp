#include "platform/text/split.h"

namespace vq::text {

namespace {

template <typename Char>
std::basic_string_view<Char> trimmed(std::basic_string_view<Char> piece) {
  while (!piece.empty() && piece.front() == Char(' '))
    piece.remove_prefix(1);
  while (!piece.empty() && piece.back() == Char(' '))
    piece.remove_suffix(1);
  return piece;
}

template <typename Char>
std::vector<std::basic_string_view<Char>> split_text(std::basic_string_view<Char> text,
                                                     std::basic_string_view<Char> separator, EmptyPieces empty,
                                                     Spaces spaces) {
  std::vector<std::basic_string_view<Char>> pieces;
  auto add = [&](std::basic_string_view<Char> piece) {
    if (spaces == Spaces::trim)
      piece = trimmed(piece);
    if (!piece.empty() || empty == EmptyPieces::keep)
      pieces.push_back(piece);
  };
  if (separator.empty()) {
    add(text);
    return pieces;
  }
  size_t at = 0;
  for (;;) {
    const size_t found = text.find(separator, at);
    if (found == std::basic_string_view<Char>::npos) {
      add(text.substr(at));
      return pieces;
    }
    add(text.substr(at, found - at));
    at = found + separator.size();
  }
}

}  // namespace

std::vector<std::string_view> split(std::string_view text, std::string_view separator, EmptyPieces empty,
                                    Spaces spaces) {
  return split_text(text, separator, empty, spaces);
}

std::vector<std::u16string_view> split(std::u16string_view text, std::u16string_view separator, EmptyPieces empty,
                                       Spaces spaces) {
  return split_text(text, separator, empty, spaces);
}

}  // namespace vq::text
