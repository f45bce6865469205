// A window region: the shape outside which a window is neither drawn nor hit
// by the mouse. Held as non-overlapping rectangles, top to bottom.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window/win_types.h"

namespace vq::win {

class Region {
 public:
  Region() = default;
  static Region from_rect(const Rect& r);
  // A rectangle whose corners are quarter ellipses `ellipse_width` by
  // `ellipse_height` (each clamped to the rectangle's size; 0 gives square
  // corners). A pixel belongs to the region when its centre lies inside.
  static Region round_rect(const Rect& r, int32_t ellipse_width, int32_t ellipse_height);

  bool empty() const { return rects_.empty(); }
  bool contains(Point p) const;
  Rect bounds() const;
  Region offset(int32_t dx, int32_t dy) const;
  const std::vector<Rect>& rects() const { return rects_; }

  friend bool operator==(const Region&, const Region&) = default;

 private:
  std::vector<Rect> rects_;
};

}  // namespace vq::win
