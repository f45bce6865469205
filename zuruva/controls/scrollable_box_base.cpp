// ScrollableBoxBase: the bars, the scroll positions and the placement that
// gives the bars their ranges.
#include "zuruva/controls/scrollable_box_base.h"

#include <algorithm>
#include <cstdlib>

#include "zuruva/controls/scroll_bar.h"
#include "zuruva/core/layout.h"
#include "zuruva/core/skin_errors.h"
#include "zuruva/core/window.h"

namespace zuruva {
namespace {

constexpr int kZeroUnitLine = 20;

int ClampToInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

// Scroll positions of the box's axes fit 32 bits.
int PositionOf(const ScrollBar* bar) {
  return bar != nullptr && bar->GetScrollRange() != 0 ? ClampToInt(bar->GetScrollPos()) : 0;
}

int RangeOf(const ScrollBar* bar) {
  return bar != nullptr && bar->GetScrollRange() != 0 ? ClampToInt(bar->GetScrollRange()) : 0;
}

int LineOf(int unit, int step) {
  const int line = unit == 0 ? kZeroUnitLine : unit;
  return step == -1 ? line : std::min(line, step);
}

}  // namespace

ScrollableBoxBase::ScrollableBoxBase() = default;

ScrollableBoxBase::~ScrollableBoxBase() {
  vbar_.reset();
  hbar_.reset();
}

// Bars.

void ScrollableBoxBase::EnableScrollBar(bool vertical, bool horizontal) {
  auto make = [this](bool is_horizontal) {
    auto bar = std::make_unique<ScrollBar>();
    bar->SetVisible(false);
    bar->SetScrollRange(0);
    if (is_horizontal)
      bar->SetHorizontal(true);
    bar->SetOwner(this);
    bar->SetManager(GetWindow(), nullptr, false);
    bar->ApplyTheme(is_horizontal ? u"hscrollbar" : u"vscrollbar");
    return bar;
  };
  if (!vertical)
    vbar_.reset();
  else if (!vbar_)
    vbar_ = make(false);
  if (!horizontal)
    hbar_.reset();
  else if (!hbar_)
    hbar_ = make(true);
  NeedUpdate();
}

bool ScrollableBoxBase::IsVScrollActive() const { return vbar_ && vbar_->GetScrollRange() != 0; }
bool ScrollableBoxBase::IsHScrollActive() const { return hbar_ && hbar_->GetScrollRange() != 0; }

BoxBase::ScrollState ScrollableBoxBase::GetScrollState() const {
  return ScrollState{IsVScrollActive(), IsHScrollActive(), GetScrollPos()};
}

// Positions.

Point ScrollableBoxBase::GetScrollPos() const { return Point{PositionOf(hbar_.get()), PositionOf(vbar_.get())}; }

Size ScrollableBoxBase::GetScrollRange() const { return Size{RangeOf(hbar_.get()), RangeOf(vbar_.get())}; }

void ScrollableBoxBase::SetScrollPos(int x, int y) {
  const Point old = GetScrollPos();
  y = std::clamp(y, 0, std::max(GetScrollRange().cy, 0));
  int dy = 0;
  int dx = 0;
  if (IsVScrollActive()) {
    vbar_->SetScrollPos(y);
    dy = PositionOf(vbar_.get()) - old.y;
  }
  if (IsHScrollActive()) {
    hbar_->SetScrollPos(x);
    dx = PositionOf(hbar_.get()) - old.x;
  }
  if (dx == 0 && dy == 0)
    return;
  Redraw(false);
  if (Window* window = GetWindow(); window != nullptr)
    window->SendNotify(this, EVENT_SCROLLCHANGE, dy != 0 ? 1 : 0, dx != 0 ? 1 : 0);
}

void ScrollableBoxBase::SetScrollPosY(int y) { SetScrollPos(GetScrollPos().x, y); }
void ScrollableBoxBase::SetScrollPosX(int x) { SetScrollPos(x, GetScrollPos().y); }

void ScrollableBoxBase::LineUp(int step) {
  const Point p = GetScrollPos();
  if (p.y < 1)
    return;
  SetScrollPos(p.x, ClampToInt(std::max<int64_t>(0, int64_t{p.y} - LineOf(v_line_unit_, step))));
}

void ScrollableBoxBase::LineDown(int step) {
  const Point p = GetScrollPos();
  if (p.y >= GetScrollRange().cy)
    return;
  SetScrollPos(p.x, ClampToInt(std::max<int64_t>(0, int64_t{p.y} + LineOf(v_line_unit_, step))));
}

void ScrollableBoxBase::ScrollLines(bool vertical, int64_t lines) {
  const Point p = GetScrollPos();
  const int64_t by = lines * LineOf(vertical ? v_line_unit_ : h_line_unit_, -1);
  if (vertical)
    SetScrollPos(p.x, ClampToInt(std::max<int64_t>(0, int64_t{p.y} + by)));
  else
    SetScrollPos(ClampToInt(std::max<int64_t>(0, int64_t{p.x} + by)), p.y);
}

void ScrollableBoxBase::LineLeft(int step) {
  const Point p = GetScrollPos();
  if (p.x < 1)
    return;
  SetScrollPos(ClampToInt(std::max<int64_t>(0, int64_t{p.x} - LineOf(h_line_unit_, step))), p.y);
}

void ScrollableBoxBase::LineRight(int step) {
  const Point p = GetScrollPos();
  const int range = GetScrollRange().cx;
  if (p.x >= range)
    return;
  SetScrollPos(ClampToInt(std::clamp<int64_t>(int64_t{p.x} + LineOf(h_line_unit_, step), 0, range)), p.y);
}

void ScrollableBoxBase::PageUp() {
  const Rect pad = GetLayout()->GetScaledPadding();
  int64_t page = int64_t{GetPosHeight()} - pad.top - pad.bottom;
  if (IsHScrollActive())
    page -= hbar_->GetScaledHeight();
  const Point p = GetScrollPos();
  SetScrollPos(p.x, ClampToInt(p.y - page));
}

void ScrollableBoxBase::PageDown() {
  const Rect pad = GetLayout()->GetScaledPadding();
  int64_t page = int64_t{GetPosHeight()} - pad.top - pad.bottom;
  if (IsHScrollActive())
    page -= hbar_->GetScaledHeight();
  const Point p = GetScrollPos();
  SetScrollPos(p.x, ClampToInt(p.y + page));
}

void ScrollableBoxBase::PageLeft() {
  const Rect pad = GetLayout()->GetScaledPadding();
  const Point p = GetScrollPos();
  SetScrollPos(ClampToInt(p.x - (int64_t{GetPosWidth()} - pad.left - pad.right)), p.y);
}

void ScrollableBoxBase::PageRight() {
  const Rect pad = GetLayout()->GetScaledPadding();
  const Point p = GetScrollPos();
  SetScrollPos(ClampToInt(p.x + (int64_t{GetPosWidth()} - pad.left - pad.right)), p.y);
}

void ScrollableBoxBase::HomeUp() { SetScrollPosY(0); }
void ScrollableBoxBase::HomeLeft() { SetScrollPosX(0); }
void ScrollableBoxBase::EndRight() { SetScrollPosX(GetScrollRange().cx); }

void ScrollableBoxBase::EndDown(bool relayout) {
  if (relayout) {
    const WeakRef alive = GetWeakRef();
    Relayout(GetPos());
    if (alive.expired())
      return;
  }
  SetScrollPosY(GetScrollRange().cy);
}

void ScrollableBoxBase::ScrollUpBy(int delta) {
  const Point p = GetScrollPos();
  if (p.y < 1)
    return;
  SetScrollPos(p.x, ClampToInt(int64_t{p.y} - delta));
}

void ScrollableBoxBase::ScrollDownBy(int delta) {
  const Point p = GetScrollPos();
  if (p.y >= GetScrollRange().cy)
    return;
  SetScrollPos(p.x, ClampToInt(int64_t{p.y} + delta));
}

// Placement.

void ScrollableBoxBase::SetPos(const Rect& rect) {
  // A log-like view stays at the end while its content grows.
  const bool at_end = hold_end_ && IsVScrollActive() && vbar_->GetScrollPos() == vbar_->GetScrollRange();
  const WeakRef alive = GetWeakRef();
  Relayout(rect);
  if (!alive.expired() && at_end && IsVScrollActive())
    EndDown(false);
}

void ScrollableBoxBase::Relayout(const Rect& rect) {
  const WeakRef alive = GetWeakRef();
  // The content is arranged below within the bars' room, not the box's way.
  ControlBase::SetPos(rect);  // NOLINT(bugprone-parent-virtual-call)
  if (alive.expired())
    return;  // a position handler ended the box
  const Size content = ArrangeContent(GetContentRect());
  const Rect& p = GetPos();
  PlaceVScrollBar(p.left, p.top, p.right, p.bottom, content.cy);
  PlaceHScrollBar(p.left, p.top, p.right, p.bottom, content.cx);
}

Size ScrollableBoxBase::ArrangeContent(const Rect& rect) {
  Rect room = rect;
  if (!bars_float_) {
    if (IsVScrollActive())
      room.right -= vbar_->GetScaledWidth();
    if (IsHScrollActive())
      room.bottom -= hbar_->GetScaledHeight();
  }
  return GetLayout()->Arrange(children(), room);
}

void ScrollableBoxBase::PlaceVScrollBar(int left, int top, int right, int bottom, int content_height) {
  PlaceBar(vbar_.get(), true, Rect{left, top, right, bottom}, content_height);
}

void ScrollableBoxBase::PlaceHScrollBar(int left, int top, int right, int bottom, int content_width) {
  PlaceBar(hbar_.get(), false, Rect{left, top, right, bottom}, content_width);
}

void ScrollableBoxBase::PlaceBar(ScrollBar* bar, bool vertical, const Rect& r, int content_extent) {
  if (bar == nullptr)
    return;
  const Rect pad = GetLayout()->GetScaledPadding();
  const int64_t view = vertical ? (int64_t{r.bottom} - pad.bottom) - (int64_t{r.top} + pad.top)
                                : (int64_t{r.right} - pad.right) - (int64_t{r.left} + pad.left);
  const int64_t diff = int64_t{content_extent} - view;
  if (diff > 0 && bar->GetScrollRange() == 0) {
    // The bar appears: the content is arranged again beside it.
    bar->SetScrollRange(diff);
    bar->SetScrollPos(0);
    placing_ = true;
    Relayout(GetPos());
    placing_ = false;
    return;
  }
  if (bar->GetScrollRange() == 0)
    return;
  if (diff <= 0 && !placing_) {
    bar->SetScrollPos(0);
    bar->SetScrollRange(0);
    Relayout(GetPos());
    return;
  }
  const Rect& bp = bar_padding_;
  if (vertical) {
    const int w = bar->GetScaledWidth();
    bar->SetPos(Rect{r.right - bp.right - w, r.top + bp.top, r.right - bp.right, r.bottom - bp.bottom});
  } else {
    const int h = bar->GetScaledHeight();
    bar->SetPos(Rect{r.left + bp.left, r.bottom - bp.bottom - h, r.right - bp.right, r.bottom - bp.bottom});
  }
  if (bar->GetScrollRange() == diff)
    return;
  const int64_t before = bar->GetScrollPos();
  const int64_t range = std::llabs(diff);
  bar->SetScrollRange(range);
  if (range == 0)
    bar->SetScrollPos(0);
  if (bar->GetScrollPos() < before)
    Relayout(GetPos());
}

// Attributes and the tree.

bool ScrollableBoxBase::SetAttribute(std::u16string_view name, const char16_t* value) {
  if (value == nullptr)
    return false;
  if (name == u"vscrollbar") {
    EnableScrollBar(ReadIntValue(name, value) != 0, hbar_ != nullptr);
  } else if (name == u"vscrollbarstyle") {
    EnableScrollBar(true, hbar_ != nullptr);
    vbar_->ApplyAttributeList(value);
  } else if (name == u"hscrollbar") {
    EnableScrollBar(vbar_ != nullptr, ReadIntValue(name, value) != 0);
  } else if (name == u"hscrollbarstyle") {
    EnableScrollBar(vbar_ != nullptr, true);
    hbar_->ApplyAttributeList(value);
  } else if (name == u"scrollbarpadding") {
    // Scaled once, now: a later change of DPI keeps these.
    bar_padding_ = ReadRectValue(name, value);
    DpiScaleRect(bar_padding_, true);
  } else if (name == u"vscrollunit") {
    v_line_unit_ = ReadIntValue(name, value);
    DpiScale(v_line_unit_, true);
  } else if (name == u"hscrollunit") {
    h_line_unit_ = ReadIntValue(name, value);
    DpiScale(h_line_unit_, true);
  } else if (name == u"scrollbarfloat") {
    bars_float_ = ReadIntValue(name, value) != 0;
  } else if (name == u"defaultdisplayscrollbar") {
    default_display_ = ReadIntValue(name, value) != 0;
  } else if (name == u"holdend") {
    hold_end_ = ReadIntValue(name, value) != 0;
  } else {
    return BoxBase::SetAttribute(name, value);
  }
  return true;
}

void ScrollableBoxBase::SetManager(Window* window, BoxBase* parent, bool init) {
  for (ScrollBar* bar : {vbar_.get(), hbar_.get()}) {
    if (bar != nullptr)
      bar->SetManager(window, this, init);
  }
  BoxBase::SetManager(window, parent, init);
}

void ScrollableBoxBase::SetMouseEnabled(bool enabled) {
  for (ScrollBar* bar : {vbar_.get(), hbar_.get()}) {
    if (bar != nullptr)
      bar->SetMouseEnabled(enabled);
  }
  BoxBase::SetMouseEnabled(enabled);
}

void ScrollableBoxBase::ReleaseImages() {
  BoxBase::ReleaseImages();
  for (ScrollBar* bar : {vbar_.get(), hbar_.get()}) {
    if (bar != nullptr)
      bar->ReleaseImages();
  }
}

}  // namespace zuruva
