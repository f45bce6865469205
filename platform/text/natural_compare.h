// The product's "logical" name order: runs of decimal digits compare by their
// numeric value (file2 < file10; leading zeros do not count), every other
// character compares case-insensitively, unit by unit under fold_case
// (platform/text/case_fold.h). Names equal under this order are equivalent
// keys of the engine's folder containers.
#pragma once

#include <string>
#include <string_view>

namespace vq::text {

// <0, 0 or >0 like strcmp.
int natural_compare(std::u16string_view a, std::u16string_view b);

struct NaturalLess {
  bool operator()(std::u16string_view a, std::u16string_view b) const { return natural_compare(a, b) < 0; }
};

}  // namespace vq::text
