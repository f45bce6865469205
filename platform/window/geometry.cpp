#include <algorithm>

#include "platform/window/win_types.h"

namespace vq::win {

Rect intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return r.empty() ? Rect{} : r;
}

Rect bounds_union(const Rect& a, const Rect& b) {
  if (a.empty())
    return b.empty() ? Rect{} : b;
  if (b.empty())
    return a;
  return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

Rect offset(const Rect& r, int32_t dx, int32_t dy) {
  return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

Rect deflate(const Rect& r, const Rect& by) {
  auto clamped = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -kMaxCoordinate, kMaxCoordinate));
  };
  return Rect{clamped(int64_t{r.left} + by.left), clamped(int64_t{r.top} + by.top),
              clamped(int64_t{r.right} - by.right), clamped(int64_t{r.bottom} - by.bottom)};
}

}  // namespace vq::win
