#include "zuruva/core/basics.h"

#include <cstdlib>
#include <limits>

namespace zuruva {

int MulDiv(int a, int b, int c) {
  if (c == 0)
    return -1;
  const int64_t product = static_cast<int64_t>(a) * b;
  const bool negative = (product < 0) != (c < 0);
  const uint64_t magnitude = static_cast<uint64_t>(std::llabs(product));
  const uint64_t divisor = static_cast<uint64_t>(std::llabs(static_cast<int64_t>(c)));
  const uint64_t rounded = (magnitude + divisor / 2) / divisor;
  if (rounded > static_cast<uint64_t>(std::numeric_limits<int>::max()))
    return -1;
  return negative ? -static_cast<int>(rounded) : static_cast<int>(rounded);
}

}  // namespace zuruva
