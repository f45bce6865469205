// The scroll bar of one axis: a track and a thumb whose length shows the
// visible share of the content. It holds the 64-bit range (0: nothing to
// scroll) and position of its axis and turns thumb drags and presses on
// the track into scroll requests to its owner box; it has no arrows.
//
// A scrollable box creates and owns one per axis (hidden, range 0); the
// layout element "ScrollBar" makes a standalone one (range 100, visible),
// which scrolls itself and tells nobody. While pressed a 50 ms timer runs:
// a drag is applied at each tick, a press on the track repeats from the
// sixth tick on; releasing or deleting the bar ends it. Keys, the wheel and
// everything else the bar does not use go to the owner. Bars "float", so
// layouts never place them; the owner does. UI thread only.
#pragma once

#include <cstdint>

#include "zuruva/controls/control_templates.h"
#include "zuruva/core/global_styles.h"

namespace zuruva {

class ScrollableBoxBase;

class ScrollBar final : public ControlT<ScrollBar, IScrollBar, ControlBase> {
 public:
  // The implementation face's names, which the public face's hide.
  using ControlBase::DpiScale;
  using ControlBase::DpiScaleRect;
  using ControlBase::GetPos;
  using ControlBase::Redraw;
  using ControlBase::SetHeight;
  using ControlBase::SetWidth;

  ScrollBar();
  ~ScrollBar() override;

  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  // Focuses the owner box instead.
  void SetFocus() override;
  // Places the bar and computes the thumb.
  void SetPos(const Rect& rect) override;
  bool HasHotState() override { return true; }
  bool SetAttribute(std::u16string_view name, const char16_t* value) override;
  void Paint(IRender* render, const Rect& rect) override;
  void ReleaseImages() override;
  void DoEvent(_Msg2* msg) override;
  bool OnMouseEnter(_Msg2* msg) override;
  bool OnMouseLeave(_Msg2* msg) override;
  bool OnButtonUp(_Msg2* msg) override;
  void Reserved() override {}

  int64_t GetScrollRange() const { return range_; }
  int64_t GetScrollPos() const { return position_; }
  // A negative range is 0; the position follows a smaller range. Range 0
  // hides the bar; a range shows a hidden one only when it does not hide
  // itself (with the mouse).
  void SetScrollRange(int64_t range);
  // Clamped to 0..range; recomputes the thumb.
  void SetScrollPos(int64_t position);
  bool IsHorizontal() const { return horizontal_; }
  // Moves the cross size (16) to the other axis unless sizes were set.
  void SetHorizontal(bool horizontal);
  void SetOwner(ScrollableBoxBase* owner) { owner_ = owner; }
  ScrollableBoxBase* GetOwner() const { return owner_; }
  bool IsAutoHide() const { return auto_hide_; }
  int GetLineSize() const { return line_size_; }
  int GetThumbMinLength() const { return thumb_min_length_; }
  // Layout coordinates; empty when the track is no longer than the bar is
  // wide.
  const Rect& GetThumbRect() const { return thumb_; }
  // 0 normal, 1 hot, 2 pushed, 3 disabled.
  int GetThumbState() const { return thumb_state_; }

 private:
  void OnPress(_Msg2* msg);
  void OnDrag(_Msg2* msg);
  void OnRelease(_Msg2* msg);
  void OnTimer();
  // A page towards the point (layout coordinates) when it lies off the
  // thumb on the bar's axis.
  void PageTowards(Point point);
  void PageBy(bool forward);
  void PassToOwner(_Msg2* msg);
  Point ToLayout(Point client) const {
    const Point o = ControlBase::GetScrollOffset();
    return Point{client.x + o.x, client.y + o.y};
  }
  int TrackLength() const { return horizontal_ ? GetPosWidth() : GetPosHeight(); }

  bool horizontal_ = false;
  bool auto_hide_ = true;
  int64_t range_ = 100;
  int64_t position_ = 0;
  int line_size_ = 8;
  int thumb_min_length_ = 30;
  int64_t drag_anchor_position_ = 0;
  int64_t drag_delta_ = 0;
  int ticks_ = 0;
  ScrollableBoxBase* owner_ = nullptr;
  Point drag_anchor_;
  Rect thumb_;
  int thumb_state_ = kStateNormal;
  StateImages bk_images_;
  StateImages thumb_images_;
  WeakFinal timer_alive_;
  StateColors thumb_colors_;
  Rect thumb_round_;
};

}  // namespace zuruva
