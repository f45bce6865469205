// The product's "logical" name order: runs of decimal digits compare by their
// numeric value (file2 < file10; leading zeros do not count), every other
// character compares case-insensitively. Names equal under this order are
// equivalent keys of the engine's folder containers.
//
// Case folding is simple, one unit to one unit, and covers ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic, which is what names on real media use;
// other characters compare by code unit.
#pragma once

#include <string>
#include <string_view>

namespace vq::text {

char16_t fold_case(char16_t c);
// The upper-case partner under the same folding (fold_case(upper_case(c))
// == fold_case(c)); characters without one stay as they are.
char16_t upper_case(char16_t c);

// <0, 0 or >0 like strcmp.
int natural_compare(std::u16string_view a, std::u16string_view b);

struct NaturalLess {
  bool operator()(std::u16string_view a, std::u16string_view b) const { return natural_compare(a, b) < 0; }
};

}  // namespace vq::text
