#include "zuruva/controls/ring_chart_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "zuruva/core/global_styles.h"
#include "zuruva/core/render_cairo.h"

namespace zuruva {
namespace {

constexpr float kEpsilon = 1e-6f;

struct Center {
  float x;
  float y;
};

// Pixel coordinates, well within a float's exact integers.
Center CenterOf(const Rect& pos) {
  return Center{static_cast<float>(pos.left + pos.right) * 0.5f, static_cast<float>(pos.top + pos.bottom) * 0.5f};
}

float OuterRadius(const Rect& pos) { return static_cast<float>(std::min(pos.width(), pos.height())) * 0.5f; }

}  // namespace

void RingChartModel::SetItem(int id, int64_t value) {
  if (id == -1)
    return;
  const auto it = std::find_if(items_.begin(), items_.end(), [id](const RingItem& i) { return i.id == id; });
  if (it != items_.end())
    it->value = value;
  else
    items_.push_back(RingItem{id, value});
}

void RingChartModel::RemoveItem(int id) {
  if (id == -1) {
    items_.clear();
    segments_.clear();
    selected = -1;
    hover = -1;
    return;
  }
  std::erase_if(items_, [id](const RingItem& i) { return i.id == id; });
}

int RingChartModel::Select(int id) {
  selected = id == selected && selected != -1 ? -1 : id;
  return selected;
}

void RingChartModel::SetStartAngle(int degrees) {
  start_angle = static_cast<float>(std::clamp(degrees, 0, static_cast<int>(kFullTurn)));
}

void RingChartModel::AddColors(std::u16string_view names) {
  size_t from = 0;
  while (from <= names.size()) {
    const size_t comma = std::min(names.find(u',', from), names.size());
    if (comma > from)
      colors.push_back(GetColor(std::u16string(names.substr(from, comma - from)).c_str()));
    from = comma + 1;
  }
}

void RingChartModel::RebuildSegments(const Rect& pos) {
  segments_.clear();
  const float r0 = OuterRadius(pos);
  float total = 0;
  for (const RingItem& item : items_) {
    if (item.value >= 0)
      total += static_cast<float>(item.value);
  }
  const float margin = static_cast<float>(std::max(0, hot_ring_width - ring_width));
  for (const RingItem& item : items_) {
    if (item.value <= 0)
      continue;
    RingSegment s{item.id, static_cast<float>(item.value) / total * kFullTurn, 0, 0};
    if (item.id == selected) {
      s.outer = r0;
      s.inner = r0 - WidestBand();
    } else {
      s.outer = r0 - margin / 2;
      s.inner = s.outer - static_cast<float>(ring_width);
    }
    segments_.push_back(s);
  }
}

int RingChartModel::HitTest(const Rect& pos, float x, float y) const {
  const Center c = CenterOf(pos);
  const float dx = x - c.x;
  const float dy = c.y - y;  // positive above the centre
  if (std::fabs(dx) < kEpsilon && std::fabs(dy) < kEpsilon)
    return -1;
  const float d = std::sqrt(dx * dx + dy * dy);
  if (d < OuterRadius(pos) - WidestBand())
    return -1;  // inside the hole
  float a = std::fabs(dx) < kEpsilon ? 90.0f : std::atan(std::fabs(dy / dx)) * 180.0f / 3.1415926f;
  // The screen angle of the painting: clockwise from 3 o'clock.
  if (dx >= kEpsilon && dy >= kEpsilon)
    a = kFullTurn - a;
  else if (dx < kEpsilon && dy >= kEpsilon)
    a = a + 180.0f;
  else if (dx < kEpsilon && dy < kEpsilon)
    a = 180.0f - a;
  float s = start_angle;
  const auto visit = [&](const RingSegment& seg) {
    const bool within = seg.inner <= d && d <= seg.outer;
    const bool in_sweep = (s <= a && a <= s + seg.sweep) || (s <= a + kFullTurn && a + kFullTurn <= s + seg.sweep);
    s += seg.sweep;
    if (s > kFullTurn)
      s -= kFullTurn;
    return within && in_sweep;
  };
  if (clockwise) {
    for (const RingSegment& seg : segments_) {
      if (visit(seg))
        return seg.id;
    }
  } else {
    for (auto it = segments_.rbegin(); it != segments_.rend(); ++it) {
      if (visit(*it))
        return it->id;
    }
  }
  return -1;
}

void RingChartModel::Paint(cairo_t* cr, const Rect& pos) {
  RebuildSegments(pos);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  const float wmax = WidestBand();
  const float l = (OuterRadius(pos) - wmax) + wmax * 0.5f;
  const Center c = CenterOf(pos);
  // The arc's box is (c - l) with a side of 2l - 0.5.
  const double side = 2.0 * l - 0.5;
  const double cx = c.x - l + side / 2;
  const double cy = c.y - l + side / 2;
  if (side <= 0)
    return;
  const double direction = clockwise ? 1.0 : -1.0;
  double angle = start_angle;
  for (size_t n = 0; n < segments_.size(); ++n) {
    const RingSegment& seg = segments_[n];
    const double sweep = direction * seg.sweep;
    if (n < colors.size() && seg.outer > seg.inner) {
      const double from = angle * std::numbers::pi / 180.0;
      const double to = (angle + sweep) * std::numbers::pi / 180.0;
      cairo_new_path(cr);
      if (sweep >= 0)
        cairo_arc(cr, cx, cy, side / 2, from, to);
      else
        cairo_arc_negative(cr, cx, cy, side / 2, from, to);
      cairo_set_line_width(cr, seg.outer - seg.inner);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      SetSourceArgb(cr, colors[n]);
      cairo_stroke(cr);
    }
    angle += sweep;
  }
}

}  // namespace zuruva
