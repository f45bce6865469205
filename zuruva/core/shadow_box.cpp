#include "zuruva/core/shadow_box.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zuruva/core/global_styles.h"
#include "zuruva/core/layout.h"
#include "zuruva/core/render_cairo.h"

namespace zuruva {
namespace {

constexpr ARGB kFallbackShadowColor = 0xB4696969;

// Where a point of the ring stands between the outline (0) and the end of
// the fade band (1). The bands are as deep as a path gradient whose focus
// is scaled to 1 - 1 / (1 + 2 size / 100) of the box leaves them: about 25
// pixels on a large window, less on a small one.
class RingFade {
 public:
  RingFade(const Rect& outer, const Rect& radii)
      : outer_(outer), radii_(radii), band_x_(Band(outer.width())), band_y_(Band(outer.height())) {}

  double At(double x, double y) const {
    const double l = x - outer_.left;
    const double r = outer_.right - x;
    const double t = y - outer_.top;
    const double b = outer_.bottom - y;
    double fade = std::min({l / band_x_, r / band_x_, t / band_y_, b / band_y_});
    const double band = std::min(band_x_, band_y_);
    // Inside a rounded corner the outline is the arc.
    auto corner = [&](double dx, double dy, int radius) {
      if (radius <= 0 || dx >= radius || dy >= radius)
        return;
      const double rest = radius - std::hypot(radius - dx, radius - dy);
      fade = std::min(fade, rest / band);
    };
    corner(l, t, radii_.left);
    corner(r, t, radii_.top);
    corner(r, b, radii_.right);
    corner(l, b, radii_.bottom);
    return std::clamp(fade, 0.0, 1.0);
  }

 private:
  static double Band(int size) { return std::max(size / 2.0 / (1.0 + 2.0 * size / 100.0), 0.5); }

  Rect outer_;
  Rect radii_;
  double band_x_;
  double band_y_;
};

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The ring's colours over the outer rect (device pixels), premultiplied;
// the content area stays transparent.
SurfacePtr RingSurface(const Rect& outer, const Rect& inner, const Rect& radii, ARGB color) {
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, outer.width(), outer.height()),
                     &cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    return surface;
  cairo_surface_flush(surface.get());
  uint8_t* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  const RingFade fade(outer, radii);
  for (int y = outer.top; y < outer.bottom; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y - outer.top) * stride);
    const bool content_row = y >= inner.top && y < inner.bottom;
    for (int x = outer.left; x < outer.right; ++x) {
      if (content_row && x >= inner.left && x < inner.right) {
        x = inner.right - 1;  // the content covers the middle of the row
        continue;
      }
      const unsigned a = static_cast<unsigned>(std::lround(AlphaOf(color) * fade.At(x + 0.5, y + 0.5)));
      row[x - outer.left] =
          a << 24 | (RedOf(color) * a / 255) << 16 | (GreenOf(color) * a / 255) << 8 | (BlueOf(color) * a / 255);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

}  // namespace

void ShadowBox::Paint(IRender* render, const Rect& rect) {
  const Rect outer = GetPos();
  const Rect inner = GetContentRect();
  if (rect.left > inner.left && rect.top > inner.top && rect.right < inner.right && rect.bottom < inner.bottom)
    return;  // the content covers it
  if (!GetBkImage().empty()) {
    ControlBase::Paint(render, intersect(rect, outer));
    return;
  }
  if (outer.empty())
    return;
  Rect radii = GetScaledShadowRound();
  if (radii.left == 0 && radii.top == 0 && radii.right == 0 && radii.bottom == 0)
    radii = GetScaledDefaultShadowRound();
  ARGB color = GetColor(GetBkColor().c_str());
  if (color == 0)
    color = kFallbackShadowColor;
  CairoContext cr = render->GetDC()->Begin();
  if (!cr)
    return;
  // The gradient is laid over the whole box, so a repaint of a part of the
  // margin matches what a whole repaint draws there.
  const Point org = render->GetWindowOrg();
  const Rect device_outer = offset(outer, -org.x, -org.y);
  const Rect device_inner = offset(inner, -org.x, -org.y);
  SurfacePtr ring = RingSurface(device_outer, device_inner, radii, color);
  if (cairo_surface_status(ring.get()) != CAIRO_STATUS_SUCCESS)
    return;
  const Rect device_rect = intersect(offset(rect, -org.x, -org.y), device_outer);
  cairo_rectangle(cr.get(), device_rect.left, device_rect.top, device_rect.width(), device_rect.height());
  cairo_clip(cr.get());
  cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_EVEN_ODD);
  AddRoundRectPath(cr.get(), device_outer, radii, 1);
  AddRoundRectPath(cr.get(), device_inner, radii, 1);
  cairo_set_source_surface(cr.get(), ring.get(), device_outer.left, device_outer.top);
  cairo_fill(cr.get());
}

}  // namespace zuruva
