#include "platform/window/region.h"

#include <algorithm>
#include <cmath>

namespace vq::win {

Region Region::from_rect(const Rect& r) {
  Region region;
  if (!r.empty())
    region.rects_.push_back(r);
  return region;
}

Region Region::round_rect(const Rect& r, int32_t ellipse_width, int32_t ellipse_height) {
  if (r.empty())
    return Region{};
  const double rx = std::clamp(ellipse_width, 0, r.width()) / 2.0;
  const double ry = std::clamp(ellipse_height, 0, r.height()) / 2.0;
  if (rx <= 0 || ry <= 0)
    return from_rect(r);
  Region region;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    const double yc = y + 0.5;
    double dy = 0;  // distance into a corner band, measured from the ellipse centre
    if (yc < r.top + ry)
      dy = r.top + ry - yc;
    if (yc > r.bottom - ry)
      dy = yc - (r.bottom - ry);
    const double t = std::min(dy / ry, 1.0);
    const auto inset = static_cast<int32_t>(std::lround(rx - rx * std::sqrt(1.0 - t * t)));
    const Rect row{r.left + inset, y, r.right - inset, y + 1};
    if (row.empty())
      continue;
    Rect* last = region.rects_.empty() ? nullptr : &region.rects_.back();
    if (last && last->bottom == y && last->left == row.left && last->right == row.right) {
      last->bottom = row.bottom;
    } else {
      region.rects_.push_back(row);
    }
  }
  return region;
}

bool Region::contains(Point p) const {
  return std::any_of(rects_.begin(), rects_.end(), [p](const Rect& r) { return r.contains(p); });
}

Rect Region::bounds() const {
  Rect b;
  for (const Rect& r : rects_)
    b = bounds_union(b, r);
  return b;
}

Region Region::offset(int32_t dx, int32_t dy) const {
  Region moved;
  moved.rects_.reserve(rects_.size());
  for (const Rect& r : rects_)
    moved.rects_.push_back(vq::win::offset(r, dx, dy));
  return moved;
}

}  // namespace vq::win
