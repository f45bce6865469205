#include "platform/text/split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/utf.h"

namespace vq::text {
namespace {

TEST(Split, EmptyPiecesAndSpacesAsAsked) {
  struct Case {
    const char* text;
    const char* separator;
    EmptyPieces empty;
    Spaces spaces;
    std::vector<std::string_view> pieces;
  };
  const Case cases[] = {
      {"a;b;c", ";", EmptyPieces::keep, Spaces::keep, {"a", "b", "c"}},
      {"a;;b;", ";", EmptyPieces::keep, Spaces::keep, {"a", "", "b", ""}},
      {"a;;b;", ";", EmptyPieces::drop, Spaces::keep, {"a", "b"}},
      {"", ";", EmptyPieces::keep, Spaces::keep, {""}},
      {"", ";", EmptyPieces::drop, Spaces::keep, {}},
      {";", ";", EmptyPieces::keep, Spaces::keep, {"", ""}},
      {"a\r\nb\r\n\r\nc", "\r\n", EmptyPieces::keep, Spaces::keep, {"a", "b", "", "c"}},
      {"a\r\n\rb", "\r\n", EmptyPieces::keep, Spaces::keep, {"a", "\rb"}},
      {",a,", ",", EmptyPieces::keep, Spaces::keep, {"", "a", ""}},
      {"a::b:c", "::", EmptyPieces::keep, Spaces::keep, {"a", "b:c"}},
      {"abc", "", EmptyPieces::keep, Spaces::keep, {"abc"}},
      {"", "", EmptyPieces::drop, Spaces::keep, {}},
      {" a ; ;b ", ";", EmptyPieces::keep, Spaces::keep, {" a ", " ", "b "}},
      {" a ; ;b ", ";", EmptyPieces::keep, Spaces::trim, {"a", "", "b"}},
      {" a ; ;b ", ";", EmptyPieces::drop, Spaces::trim, {"a", "b"}},
      {"\ta\t", ";", EmptyPieces::drop, Spaces::trim, {"\ta\t"}},
      {"  click  dblclick ", " ", EmptyPieces::drop, Spaces::keep, {"click", "dblclick"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at \"" + c.separator + "\"");
    EXPECT_EQ(split(c.text, c.separator, c.empty, c.spaces), c.pieces);
    // UTF-16 cuts the same places.
    // The pieces are views of the text, so it must outlive them.
    const std::u16string wide_text = from_utf8(c.text), wide_separator = from_utf8(c.separator);
    std::vector<std::u16string> wide_pieces;
    for (std::u16string_view piece : split(wide_text, wide_separator, c.empty, c.spaces))
      wide_pieces.emplace_back(piece);
    std::vector<std::u16string> expected;
    for (std::string_view piece : c.pieces)
      expected.push_back(from_utf8(piece));
    EXPECT_EQ(wide_pieces, expected);
  }
}

}  // namespace
}  // namespace vq::text
