// VLayout and HLayout: one algorithm along a main axis (top to bottom, or
// left to right), with the children's alignment on the cross axis.
//
// Children whose main size is -1 stretch: they share what the fixed ones
// leave, and the first of them take one pixel each of what the division
// leaves over. "float" children are placed by their own size and alignment
// in the whole rectangle and take no room.
#include <algorithm>

#include "zuruva/core/box_base.h"
#include "zuruva/core/layout.h"

namespace zuruva {
namespace {

// One axis pair; `vertical` runs the main axis top to bottom.
struct Axis {
  bool vertical;

  int64_t Main(Size s) const { return vertical ? s.cy : s.cx; }
  int64_t Cross(Size s) const { return vertical ? s.cx : s.cy; }
  Size Make(int64_t main, int64_t cross) const {
    const int m = ClampCoordinate(main);
    const int c = ClampCoordinate(cross);
    return vertical ? Size{c, m} : Size{m, c};
  }
  int64_t MainStart(const Rect& r) const { return vertical ? r.top : r.left; }
  int64_t MainEnd(const Rect& r) const { return vertical ? r.bottom : r.right; }
  int64_t CrossStart(const Rect& r) const { return vertical ? r.left : r.top; }
  int64_t CrossEnd(const Rect& r) const { return vertical ? r.right : r.bottom; }
  int64_t ClampMain(const ControlBase& c, int64_t v) const {
    return vertical ? ClampToLimits(ClampCoordinate(v), c.GetScaledMinHeight(), c.GetScaledMaxHeight())
                    : ClampToLimits(ClampCoordinate(v), c.GetScaledMinWidth(), c.GetScaledMaxWidth());
  }
  int64_t ClampCross(const ControlBase& c, int64_t v) const {
    return vertical ? ClampToLimits(ClampCoordinate(v), c.GetScaledMinWidth(), c.GetScaledMaxWidth())
                    : ClampToLimits(ClampCoordinate(v), c.GetScaledMinHeight(), c.GetScaledMaxHeight());
  }
  int CrossAlign(const ControlBase& c) const { return vertical ? c.GetHAlign() : c.GetVAlign(); }
  Rect MakeRect(int64_t main0, int64_t main1, int64_t cross0, int64_t cross1) const {
    const int m0 = ClampCoordinate(main0), m1 = ClampCoordinate(main1);
    const int c0 = ClampCoordinate(cross0), c1 = ClampCoordinate(cross1);
    return vertical ? Rect{c0, m0, c1, m1} : Rect{m0, c0, m1, c1};
  }
};

bool InFlow(const ControlBase* child) { return child->IsVisible() && child->GetFloat() == 0; }

// The fixed room and the stretch children of the first pass.
struct Demand {
  int64_t fixed = 0;
  int64_t stretch = 0;
  int64_t count = 0;
};

Demand Measure(const Axis& axis, const std::vector<ControlBase*>& children, Size avail) {
  Demand d;
  for (ControlBase* child : children) {
    if (!InFlow(child))
      continue;
    const Size e = child->EstimateSize(avail);
    const Rect m = child->GetScaledMargin();
    d.fixed += axis.MainStart(m) + axis.MainEnd(m);
    if (axis.Main(e) == kSizeStretch)
      ++d.stretch;
    else
      d.fixed += axis.ClampMain(*child, axis.Main(e));
    ++d.count;
  }
  return d;
}

Size ArrangeLinear(Layout& layout, const Axis& axis, const std::vector<ControlBase*>& children, const Rect& rect) {
  const int64_t avail_main = axis.MainEnd(rect) - axis.MainStart(rect);
  const int64_t avail_cross = axis.CrossEnd(rect) - axis.CrossStart(rect);
  const int64_t child_margin = layout.GetScaledChildMargin();
  const Demand d = Measure(axis, children, axis.Make(avail_main, avail_cross));
  const int64_t gaps = d.count >= 1 ? child_margin * (d.count - 1) : 0;
  int64_t share = 0;
  int64_t remainder = 0;
  if (d.stretch >= 1) {
    share = std::max<int64_t>(0, (avail_main - d.fixed - gaps) / d.stretch);
    remainder = avail_main - share * d.stretch - d.fixed - gaps;
  }
  int64_t cursor = axis.MainStart(rect);
  int64_t room = avail_main;
  int64_t used = 0;
  int64_t widest = 0;
  for (ControlBase* child : children) {
    if (!child->IsVisible())
      continue;
    if (child->GetFloat() != 0) {
      layout.PlaceChild(child, rect);
      continue;
    }
    const Rect m = child->GetScaledMargin();
    const int64_t before = axis.MainStart(m), after = axis.MainEnd(m);
    const int64_t cross_before = axis.CrossStart(m), cross_after = axis.CrossEnd(m);
    room -= before;
    const Size e = child->EstimateSize(axis.Make(room, avail_cross));
    int64_t main = axis.Main(e);
    if (main == kSizeStretch) {
      main = share;
      if (remainder > 0) {
        ++main;
        --remainder;
      }
    }
    main = axis.ClampMain(*child, main);
    int64_t cross = axis.Cross(e);
    if (cross == kSizeStretch)
      cross = avail_cross - cross_before - cross_after;
    cross = axis.ClampCross(*child, std::max<int64_t>(cross, 0));
    int64_t at = axis.CrossStart(rect) + cross_before;
    if (axis.CrossAlign(*child) == 2)
      at = axis.CrossEnd(rect) - cross_after - cross;
    else if (axis.CrossAlign(*child) == 1)
      at = axis.CrossStart(rect) +
           (cross_before + axis.CrossEnd(rect) - cross_after - cross - axis.CrossStart(rect)) / 2;
    const int64_t start = cursor + before;
    child->SetPos(axis.MakeRect(start, start + main, at, at + cross));
    cursor += before + main + after + child_margin;
    room -= after + main + child_margin;
    used += before + main + after;
    widest = std::max(widest, cross);
  }
  return axis.Make(gaps + used, widest);
}

Size EstimateLinear(const Layout& layout, const Axis& axis, const std::vector<ControlBase*>& children, Size available) {
  int64_t main = 0;
  int64_t cross = 0;
  int64_t count = 0;
  for (ControlBase* child : children) {
    if (!InFlow(child))
      continue;
    // Sizes as they come: a stretch child counts its -1.
    const Size e = ClampSizeToLimits(*child, child->EstimateSize(available));
    const Rect m = child->GetScaledMargin();
    main += axis.MainStart(m) + axis.MainEnd(m) + axis.Main(e);
    cross = std::max(cross, axis.CrossStart(m) + axis.CrossEnd(m) + axis.Cross(e));
    ++count;
  }
  if (count >= 2)
    main += int64_t{layout.GetScaledChildMargin()} * (count - 1);
  const Rect pad = layout.GetScaledPadding();
  return axis.Make(main + axis.MainStart(pad) + axis.MainEnd(pad), cross + axis.CrossStart(pad) + axis.CrossEnd(pad));
}

}  // namespace

Size VLayout::Arrange(const std::vector<ControlBase*>& children, const Rect& rect) {
  return ArrangeLinear(*this, Axis{true}, children, rect);
}

Size VLayout::EstimateSize(const std::vector<ControlBase*>& children, Size available) {
  return EstimateLinear(*this, Axis{true}, children, available);
}

Size HLayout::Arrange(const std::vector<ControlBase*>& children, const Rect& rect) {
  return ArrangeLinear(*this, Axis{false}, children, rect);
}

Size HLayout::EstimateSize(const std::vector<ControlBase*>& children, Size available) {
  return EstimateLinear(*this, Axis{false}, children, available);
}

}  // namespace zuruva
