#include "zuruva/core/dc.h"

#include <algorithm>
#include <cmath>

namespace zuruva {

int Dc::Save() {
  saved_.push_back(state_);
  return static_cast<int>(saved_.size());
}

bool Dc::Restore(int level) {
  const int depth = static_cast<int>(saved_.size());
  const int target = level < 0 ? depth + level : level - 1;  // index of the state to return to
  if (level == 0 || target < 0 || target >= depth)
    return false;
  state_ = saved_[static_cast<size_t>(target)];
  saved_.resize(static_cast<size_t>(target));
  return true;
}

void Dc::IntersectClip(const Rect& device, int ellipse_w, int ellipse_h) {
  state_.clips.push_back(ClipShape{device, ellipse_w, ellipse_h});
}

void Dc::ApplyClip(cairo_t* cr) const {
  // Region clips have hard edges, like the regions they stand for.
  const cairo_antialias_t antialias = cairo_get_antialias(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  for (const ClipShape& c : state_.clips) {
    const double w = std::max(0, c.rect.width());
    const double h = std::max(0, c.rect.height());
    const double rx = std::min(c.ellipse_w / 2.0, w / 2);
    const double ry = std::min(c.ellipse_h / 2.0, h / 2);
    cairo_new_path(cr);
    if (rx <= 0 || ry <= 0) {
      cairo_rectangle(cr, c.rect.left, c.rect.top, w, h);
    } else {
      cairo_save(cr);
      cairo_translate(cr, c.rect.left, c.rect.top);
      cairo_scale(cr, rx, ry);
      const double iw = w / rx;
      const double ih = h / ry;
      cairo_new_sub_path(cr);
      cairo_arc(cr, iw - 1, 1, 1, -M_PI / 2, 0);
      cairo_arc(cr, iw - 1, ih - 1, 1, 0, M_PI / 2);
      cairo_arc(cr, 1, ih - 1, 1, M_PI / 2, M_PI);
      cairo_arc(cr, 1, 1, 1, M_PI, 3 * M_PI / 2);
      cairo_close_path(cr);
      cairo_restore(cr);
    }
    cairo_clip(cr);
  }
  cairo_set_antialias(cr, antialias);
}

CairoContext Dc::Begin() const {
  if (!bitmap_)
    return nullptr;
  CairoContext cr(cairo_create(bitmap_->surface()));
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
    return nullptr;
  ApplyClip(cr.get());
  return cr;
}

}  // namespace zuruva
