#include "zuruva/controls/circle_progress.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "zuruva/core/framework.h"
#include "zuruva/core/image_info.h"
#include "zuruva/core/image_loader.h"
#include "zuruva/core/render_cairo.h"
#include "zuruva/core/skin_path.h"

namespace zuruva {
namespace {

constexpr double kFullTurn = 360.0;
constexpr double kTwelveOClock = 270.0;

ARGB ReadColor(const char16_t* value) {
  while (*value != 0 && *value <= 32)
    ++value;
  return GetColor(value);
}

// A copy turned clockwise by a multiple of 90 degrees.
std::shared_ptr<Bitmap> Rotated(const Bitmap& source, int quarter_turns) {
  const bool sideways = quarter_turns % 2 != 0;
  const int w = sideways ? source.height() : source.width();
  const int h = sideways ? source.width() : source.height();
  std::shared_ptr<Bitmap> result = Bitmap::Create(w, h);
  if (!result)
    return nullptr;
  cairo_t* cr = cairo_create(result->surface());
  cairo_translate(cr, w / 2.0, h / 2.0);
  cairo_rotate(cr, quarter_turns * std::numbers::pi / 2);
  cairo_translate(cr, -source.width() / 2.0, -source.height() / 2.0);
  cairo_set_source_surface(cr, source.surface(), 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return result;
}

uint8_t Mix(uint8_t a, uint8_t b, double f) { return static_cast<uint8_t>(std::lround(a + (b - a) * f)); }

// The stops of the progress pen's gradient: the end colour's share rises
// 0, 0.4, 0.6, 1 at 0, 0.2, 0.8 and 1 of the way down.
void AddGradientStops(cairo_pattern_t* pattern, ARGB from, ARGB to) {
  static constexpr std::pair<double, double> kBlend[] = {{0, 0}, {0.2, 0.4}, {0.8, 0.6}, {1, 1}};
  for (const auto& [position, share] : kBlend) {
    cairo_pattern_add_color_stop_rgba(
        pattern, position, Mix(RedOf(from), RedOf(to), share) / 255.0, Mix(GreenOf(from), GreenOf(to), share) / 255.0,
        Mix(BlueOf(from), BlueOf(to), share) / 255.0, Mix(AlphaOf(from), AlphaOf(to), share) / 255.0);
  }
}

void StrokeArc(cairo_t* cr, const CircleGeometry& g, double sweep) {
  const double radius = g.arc_size / 2;
  const double cx = g.arc_x + radius;
  const double cy = g.arc_y + radius;
  const double from = kTwelveOClock * std::numbers::pi / 180;
  const double to = (kTwelveOClock + sweep) * std::numbers::pi / 180;
  cairo_new_path(cr);
  if (sweep >= 0)
    cairo_arc(cr, cx, cy, radius, from, to);
  else
    cairo_arc_negative(cr, cx, cy, radius, from, to);
  cairo_stroke(cr);
}

}  // namespace

CircleGeometry GetCircleGeometry(const Rect& pos, int circle_width, int indicator_width) {
  const int w = pos.width();
  const int h = pos.height();
  const int cx = pos.left + w / 2;
  const int cy = pos.top + h / 2;
  const int d = std::min(w, h);
  const int r = d / 2;
  CircleGeometry g;
  g.square = Rect{cx - r, cy - r, cx - r + d, cy - r + d};
  const double inset = indicator_width > 0 ? indicator_width * 0.5 : circle_width * 0.5;
  g.arc_x = g.square.left + inset + 1;
  g.arc_y = g.square.top + inset + 1;
  g.arc_size = d - 2 * inset - 2;
  return g;
}

bool CircleProgress::SetAttribute(std::u16string_view name, const char16_t* value) {
  if (value == nullptr)
    return false;
  if (name == u"circular") {
    circular_ = ReadIntValue(name, value) != 0;
  } else if (name == u"clockwise") {
    const bool clockwise = ReadIntValue(name, value) != 0;
    if (clockwise != clockwise_ && indicator_)
      indicator_ = Rotated(*indicator_, 2);
    clockwise_ = clockwise;
    return true;
  } else if (name == u"circlewidth") {
    circle_width_ = ReadIntValue(name, value);
  } else if (name == u"bgcolor") {
    bg_color_ = ReadColor(value);
  } else if (name == u"fgcolor") {
    fg_color_ = ReadColor(value);
  } else if (name == u"gradientcolor") {
    gradient_color_ = ReadColor(value);
  } else if (name == u"indicator") {
    SetIndicator(value);
    return true;
  } else {
    return Base::SetAttribute(name, value);
  }
  Redraw(false);
  return true;
}

void CircleProgress::SetIndicator(const char16_t* path) {
  if (indicator_path_ == path)
    return;
  indicator_.reset();
  indicator_path_ = path;
  std::error_code error;
  std::u16string file = path;
  if (!std::filesystem::exists(DiskPath(file), error)) {
    const Window* window = GetWindow();
    file = GetThemeDir() + (window != nullptr ? window->GetXmlDir() : u"") + path;
  }
  if (!std::filesystem::is_regular_file(DiskPath(file), error))
    return;
  const std::shared_ptr<ImageInfo> image = LoadImageFromFile(NormalizeFilePath(file.c_str()), 100, u"", u"");
  if (!image || !image->GetFrame(0))
    return;
  indicator_ = Rotated(*image->GetFrame(0), clockwise_ ? 1 : 3);
  Redraw(false);
}

void CircleProgress::ReleaseImages() {
  Base::ReleaseImages();
  indicator_.reset();
}

double CircleProgress::GetSweep() {
  const auto [low, high] = GetRange();
  const double sweep = (std::clamp(GetValue(), low, high) - low) / (high - low) * kFullTurn;
  return clockwise_ ? sweep : -sweep;
}

void CircleProgress::PaintStateImages(IRender* render) {
  Base::PaintStateImages(render);
  if (circular_)
    PaintRing(render);
}

void CircleProgress::PaintRing(IRender* render) {
  CairoContext cr = render->GetDC()->Begin();
  if (!cr)
    return;
  const Point org = render->GetWindowOrg();
  const Rect pos = offset(GetPos(), -org.x, -org.y);
  const CircleGeometry g = GetCircleGeometry(pos, circle_width_, indicator_ ? indicator_->width() : 0);
  if (g.arc_size <= 0)
    return;
  cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_line_width(cr.get(), circle_width_);
  SetSourceArgb(cr.get(), bg_color_);
  StrokeArc(cr.get(), g, kFullTurn);
  const double sweep = GetSweep();
  if (gradient_color_ != 0) {
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, g.square.top, 0, g.square.bottom);
    AddGradientStops(pattern, fg_color_, gradient_color_);
    cairo_set_source(cr.get(), pattern);
    cairo_pattern_destroy(pattern);
  } else {
    SetSourceArgb(cr.get(), fg_color_);
  }
  StrokeArc(cr.get(), g, sweep);
  if (!indicator_)
    return;
  // The picture sits centred on the ring's top point and turns about the
  // centre with the progress.
  const int cx = pos.left + pos.width() / 2;
  const int cy = pos.top + pos.height() / 2;
  cairo_translate(cr.get(), cx, cy);
  cairo_rotate(cr.get(), sweep * std::numbers::pi / 180);
  cairo_translate(cr.get(), -cx, -cy);
  // Half the picture in whole pixels, as the centre above is.
  const int half_width = indicator_->width() / 2;
  const int half_height = indicator_->height() / 2;
  cairo_set_source_surface(cr.get(), indicator_->surface(), cx - half_width, g.arc_y - half_height);
  cairo_paint(cr.get());
}

}  // namespace zuruva
