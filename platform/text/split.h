// Cutting a text into pieces at a separator, for UTF-8 and UTF-16 alike,
// with what to do about empty pieces and spaces said at every call:
//
//   split(u"a;;b", u";", EmptyPieces::keep)        -> "a", "", "b"
//   split(u"a;;b", u";", EmptyPieces::drop)        -> "a", "b"
//   split(" a ; ;b", ";", EmptyPieces::drop, Spaces::trim) -> "a", "b"
//
// An empty separator leaves the text whole. The pieces view `text`.
// Stateless; any thread.
#pragma once

#include <string_view>
#include <vector>

namespace vq::text {

enum class EmptyPieces { keep, drop };
// trim: spaces (U+0020) at either end of each piece go before the empty
// ones are looked at.
enum class Spaces { keep, trim };

std::vector<std::string_view> split(std::string_view text, std::string_view separator, EmptyPieces empty,
                                    Spaces spaces = Spaces::keep);
std::vector<std::u16string_view> split(std::u16string_view text, std::u16string_view separator, EmptyPieces empty,
                                       Spaces spaces = Spaces::keep);

}  // namespace vq::text
