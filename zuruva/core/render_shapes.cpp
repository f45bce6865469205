// Fills, gradients, lines and outlines of the cairo renderer.
#include <cmath>

#include "zuruva/core/global_styles.h"
#include "zuruva/core/render_cairo.h"

namespace zuruva {
namespace {

bool AllZero(const Rect& radii) { return IsAllZero(radii); }

void AddEllipse(cairo_t* cr, double x, double y, double w, double h) {
  if (w <= 0 || h <= 0)
    return;
  cairo_save(cr);
  cairo_translate(cr, x + w / 2, y + h / 2);
  cairo_scale(cr, w / 2, h / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  cairo_restore(cr);
}

// A corner arc of radius r around (cx, cy) from `from` degrees over 90; a
// zero radius is the corner point itself.
void AddCorner(cairo_t* cr, double cx, double cy, double r, double from_degrees) {
  const double a = from_degrees * M_PI / 180.0;
  if (r <= 0) {
    cairo_line_to(cr, cx, cy);
    return;
  }
  cairo_arc(cr, cx, cy, r, a, a + M_PI / 2);
}

// The Windows pen styles in multiples of the pen width.
std::vector<double> DashPattern(int style, const std::vector<float>& values, double width) {
  std::vector<double> unit;
  if (!values.empty()) {
    unit.assign(values.begin(), values.end());
  } else {
    switch (style) {
      case 1: unit = {3, 1}; break;
      case 2: unit = {1, 1}; break;
      case 3: unit = {3, 1, 1, 1}; break;
      case 4: unit = {3, 1, 1, 1, 1, 1}; break;
      default: break;
    }
  }
  std::vector<double> dashes;
  dashes.reserve(unit.size());
  for (double d : unit)
    dashes.push_back(std::max(0.0, d) * width);
  return dashes;
}

}  // namespace

void SetSourceArgb(cairo_t* cr, ARGB color, uint8_t alpha) {
  unsigned a = AlphaOf(color);
  if (alpha < 255)
    a = a * alpha / 255;
  cairo_set_source_rgba(cr, RedOf(color) / 255.0, GreenOf(color) / 255.0, BlueOf(color) / 255.0, a / 255.0);
}

void AddRoundRectPath(cairo_t* cr, const Rect& rect, const Rect& radii, double inset) {
  double x = rect.left + inset / 2, y = rect.top + inset / 2;
  double w = rect.width() - inset, h = rect.height() - inset;
  if (AllZero(radii)) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  x += 0.5;
  y += 0.5;
  w -= 1;
  h -= 1;
  if (w <= 0 || h <= 0)
    return;
  const int r0 = radii.left;
  if (r0 == radii.top && r0 == radii.right && r0 == radii.bottom && rect.width() == rect.height() &&
      rect.width() == 2 * r0) {
    AddEllipse(cr, x, y, w, h);
    return;
  }
  const auto clamp = [w, h](int r) { return std::min({static_cast<double>(std::max(r, 0)), w / 2, h / 2}); };
  const double lt = clamp(radii.left), rt = clamp(radii.top), rb = clamp(radii.right), lb = clamp(radii.bottom);
  cairo_new_sub_path(cr);
  cairo_move_to(cr, x + lt, y);
  if (x + lt < x + w - rt)
    cairo_line_to(cr, x + w - rt, y);
  AddCorner(cr, x + w - rt, y + rt, rt, 270);
  cairo_line_to(cr, x + w, y + h - rb);
  AddCorner(cr, x + w - rb, y + h - rb, rb, 0);
  cairo_line_to(cr, x + lb, y + h);
  AddCorner(cr, x + lb, y + h - lb, lb, 90);
  cairo_line_to(cr, x, y + lt);
  AddCorner(cr, x + lt, y + lt, lt, 180);
  cairo_close_path(cr);
}

void RenderCairo::FillRectByName(const Rect& rect, const Rect& radii, const char16_t* name, uint8_t alpha) {
  if (name != nullptr)
    FillRect(rect, radii, GetColor(name), alpha);
}

void RenderCairo::FillRect(const Rect& rect, const Rect& radii, ARGB color, uint8_t alpha) {
  CairoContext cr = dc_.Begin();
  if (!cr)
    return;
  AddRoundRectPath(cr.get(), ToDevice(rect), radii, 0);
  SetSourceArgb(cr.get(), color, alpha);
  cairo_fill(cr.get());
}

void RenderCairo::FillGradientByName(const Rect& rect, const Rect& radii, const char16_t* name1, const char16_t* name2,
                                     int mode, uint8_t alpha) {
  if (name1 != nullptr && name2 != nullptr)
    FillGradient(rect, radii, GetColor(name1), GetColor(name2), mode, alpha);
}

void RenderCairo::FillGradient(const Rect& rect, const Rect& radii, ARGB color1, ARGB color2, int mode, uint8_t alpha) {
  CairoContext cr = dc_.Begin();
  if (!cr)
    return;
  const Rect r = ToDevice(rect);
  double x0 = r.left, y0 = r.top, x1 = r.right, y1 = r.top;  // horizontal
  if (mode == LinearGradientModeVertical) {
    x1 = r.left;
    y1 = r.bottom;
  } else if (mode == LinearGradientModeForwardDiagonal) {
    y1 = r.bottom;
  } else if (mode == LinearGradientModeBackwardDiagonal) {
    x0 = r.right;
    x1 = r.left;
    y1 = r.bottom;
  }
  cairo_pattern_t* gradient = cairo_pattern_create_linear(x0, y0, x1, y1);
  for (const auto& [offset, c] : {std::pair{0.0, color1}, std::pair{1.0, color2}}) {
    unsigned a = AlphaOf(c);
    if (alpha < 255)
      a = a * alpha / 255;
    cairo_pattern_add_color_stop_rgba(gradient, offset, RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0,
                                      a / 255.0);
  }
  AddRoundRectPath(cr.get(), r, radii, 0);
  cairo_set_source(cr.get(), gradient);
  cairo_fill(cr.get());
  cairo_pattern_destroy(gradient);
}

void RenderCairo::DrawStyledLine(const Rect& rect, int width, ARGB color, int dash_style,
                                 const std::vector<float>& dash_values) {
  CairoContext cr = dc_.Begin();
  if (!cr || width <= 0)
    return;
  const Rect r = ToDevice(rect);
  const double half = width / 2.0;
  cairo_t* c = cr.get();
  cairo_set_antialias(c, CAIRO_ANTIALIAS_NONE);
  if (rect.width() == width) {
    cairo_move_to(c, r.left + half, r.top);
    cairo_line_to(c, r.left + half, r.bottom);
  } else {
    cairo_move_to(c, r.left, r.top + half);
    cairo_line_to(c, r.right, r.top + half);
  }
  const std::vector<double> dashes = DashPattern(dash_style, dash_values, width);
  if (!dashes.empty())
    cairo_set_dash(c, dashes.data(), static_cast<int>(dashes.size()), 0);
  cairo_set_line_width(c, width);
  SetSourceArgb(c, color);
  cairo_stroke(c);
}

void RenderCairo::DrawLine(const Rect& rect, int width, ARGB color) {
  CairoContext cr = dc_.Begin();
  if (!cr || width <= 0)
    return;
  const Rect r = ToDevice(rect);
  cairo_t* c = cr.get();
  cairo_set_antialias(c, CAIRO_ANTIALIAS_NONE);
  cairo_move_to(c, r.left + 0.5, r.top + 0.5);
  cairo_line_to(c, r.right + 0.5, r.bottom + 0.5);
  cairo_set_line_width(c, width);
  SetSourceArgb(c, color);
  cairo_stroke(c);
}

void RenderCairo::DrawRect(const Rect& rect, int width, ARGB color) {
  CairoContext cr = dc_.Begin();
  if (!cr || width <= 0)
    return;
  const Rect r = ToDevice(rect);
  cairo_rectangle(cr.get(), r.left, r.top, r.width(), r.height());
  cairo_set_line_width(cr.get(), width);
  SetSourceArgb(cr.get(), color);
  cairo_stroke(cr.get());
}

void RenderCairo::DrawRoundRect(const Rect& rect, const Rect& radii, int width, ARGB color) {
  CairoContext cr = dc_.Begin();
  if (!cr || width <= 0)
    return;
  AddRoundRectPath(cr.get(), ToDevice(rect), radii, width);
  cairo_set_line_width(cr.get(), width);
  SetSourceArgb(cr.get(), color);
  cairo_stroke(cr.get());
}

void RenderCairo::DrawRoundRectByName(const Rect& rect, const Rect& radii, int width, const char16_t* name) {
  if (name != nullptr)
    DrawRoundRect(rect, radii, width, GetColor(name));
}

void RenderCairo::DrawEllipseByName(const Rect& rect, int width, const char16_t* name) {
  if (name != nullptr)
    DrawEllipse(rect, width, GetColor(name));
}

void RenderCairo::DrawEllipse(const Rect& rect, int width, ARGB color) {
  CairoContext cr = dc_.Begin();
  if (!cr || width <= 0)
    return;
  const Rect r = ToDevice(rect);
  const double half = width / 2.0;
  AddEllipse(cr.get(), r.left + half + 0.5, r.top + half + 0.5, r.width() - width - 1, r.height() - width - 1);
  cairo_set_line_width(cr.get(), width);
  SetSourceArgb(cr.get(), color);
  cairo_stroke(cr.get());
}

void RenderCairo::FillEllipse(const Rect& rect, ARGB color) {
  CairoContext cr = dc_.Begin();
  if (!cr)
    return;
  const Rect r = ToDevice(rect);
  AddEllipse(cr.get(), r.left + 0.5, r.top + 0.5, r.width() - 1, r.height() - 1);
  SetSourceArgb(cr.get(), color);
  cairo_fill(cr.get());
}

}  // namespace zuruva
