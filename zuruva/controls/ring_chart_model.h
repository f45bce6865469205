// The data and geometry of a ring (doughnut) chart: keyed 64-bit values,
// each positive one an arc in proportion to its share of the total; one
// selected item drawn in a wider band, and the item under the mouse.
// Angles are in degrees on the screen: 0 is 3 o'clock and they grow
// clockwise (270 is 12 o'clock). Arcs exist only from the first paint on:
// hit tests use those of the last paint. Values of zero or below get no
// arc and do not count in the total. UI thread only.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zuruva/core/basics.h"

namespace zuruva {

struct RingItem {
  int id = -1;
  int64_t value = 0;
};

struct RingSegment {
  int id = -1;
  float sweep = 0;  // degrees
  float inner = 0;  // radii in pixels
  float outer = 0;
};

class RingChartModel {
 public:
  static constexpr float kFullTurn = 360.0f;

  // Id -1 is ignored; an existing id takes the value, a new one is
  // appended.
  void SetItem(int id, int64_t value);
  // -1 clears the items, the arcs, the selection and the hover; another id
  // removes that item only (the selection and hover stay as they are).
  void RemoveItem(int id);
  // Selecting the selected item clears the selection; returns the new one.
  int Select(int id);

  // The arcs for a chart laid in `pos`: the selected item's band reaches
  // the outer edge, the others are centred inside it.
  void RebuildSegments(const Rect& pos);
  // The id of the arc holding the point (layout coordinates), or -1.
  int HitTest(const Rect& pos, float x, float y) const;
  // Rebuilds the arcs and strokes them; `pos` in the context's pixels.
  // The n-th arc takes the n-th colour; an arc without one is not drawn.
  void Paint(cairo_t* cr, const Rect& pos);

  // "startangle": clamped to one full turn.
  void SetStartAngle(int degrees);
  // "colorlist": comma-separated colour names of global.xml, appended.
  void AddColors(std::u16string_view names);

  const std::vector<RingItem>& items() const { return items_; }
  const std::vector<RingSegment>& segments() const { return segments_; }

  bool interactable = true;
  int ring_width = 10;
  int hot_ring_width = 20;
  bool clockwise = true;
  std::vector<ARGB> colors;
  float start_angle = 270.0f;
  std::u16string hot_tooltip_text;
  std::u16string hot_tooltip_text_id;
  int selected = -1;
  int hover = -1;

 private:
  float WidestBand() const { return static_cast<float>(std::max(ring_width, hot_ring_width)); }

  std::vector<RingItem> items_;
  std::vector<RingSegment> segments_;
};

}  // namespace zuruva
