// A box whose content may be larger than the box: up to two scroll bars
// (one per axis) hold the scroll position and range, and the box shows the
// part of its content that the positions select.
//
// Scrolling never moves the children: they keep their layout positions and
// the scroll position shifts the drawing origin when painting and the point
// when hit-testing. A bar's range changes only when the box is placed: a
// content taller (wider) than the view gives the difference as range, a
// content that fits gives 0, which hides the bar and stops scrolling. The
// box owns its bars; they are not among its children, "float" and lie over
// the content unless "scrollbarfloat" is 0. Requests beyond the ends are
// clamped and requests on an axis without an active bar do nothing; a
// change of position redraws the box and sends "scrollchange" (46) with
// wparam 1 when y moved and lparam 1 when x moved. UI thread only.
#pragma once

#include <memory>

#include "zuruva/core/box_base.h"

namespace zuruva {

class ScrollBar;

class ScrollableBoxBase : public BoxBase {
 public:
  ScrollableBoxBase();
  // Deletes both bars, then the box.
  ~ScrollableBoxBase() override;

  void SetManager(Window* window, BoxBase* parent, bool init) override;
  void SetMouseEnabled(bool enabled) override;
  ControlBase* FindControl(FindProc proc, void* data, uint32_t flags, Point offset) override;
  void SetPos(const Rect& rect) override;
  bool SetAttribute(std::u16string_view name, const char16_t* value) override;
  void PaintChildren(IRender* render, const Rect& rect) override;
  void ReleaseImages() override;
  // Keys, the wheel and touch drags scroll; the vertical bar wins when both
  // are active.
  void DoEvent(_Msg2* msg) override;
  // Auto-hiding bars show while the mouse is over the box.
  bool OnMouseEnter(_Msg2* msg) override;
  bool OnMouseLeave(_Msg2* msg) override;
  ScrollState GetScrollState() const override;

  // The operations scrollable boxes add, in their fixed order. Positions
  // and ranges are device pixels; an axis without an active bar reads 0.
  virtual Point GetScrollPos() const;
  virtual Size GetScrollRange() const;
  virtual void SetScrollPos(int x, int y);
  virtual void SetScrollPosY(int y);
  virtual void SetScrollPosX(int x);
  // One line unit, or `step` when that is smaller (-1: the unit).
  virtual void LineUp(int step);
  virtual void LineDown(int step);
  virtual void LineLeft(int step);
  virtual void LineRight(int step);
  // One view height (width) less the padding.
  virtual void PageUp();
  virtual void PageDown();
  virtual void HomeUp();
  // Places the box again first when `relayout`, then scrolls to the end.
  virtual void EndDown(bool relayout);
  virtual void PageLeft();
  virtual void PageRight();
  virtual void HomeLeft();
  virtual void EndRight();
  virtual void ScrollUpBy(int delta);
  virtual void ScrollDownBy(int delta);
  // Creates (hidden, range 0, themed "vscrollbar" or "hscrollbar") or
  // deletes the bar of each axis.
  virtual void EnableScrollBar(bool vertical, bool horizontal);
  virtual ScrollBar* GetVerticalScrollBar() const { return vbar_.get(); }
  virtual ScrollBar* GetHorizontalScrollBar() const { return hbar_.get(); }
  // Sets a bar's range from the content's extent and places the bar along
  // the box's edge.
  virtual void PlaceVScrollBar(int left, int top, int right, int bottom, int content_height);
  virtual void PlaceHScrollBar(int left, int top, int right, int bottom, int content_width);
  // Arranges the children in `rect` less the room of bars that do not
  // float; returns the content's extent.
  virtual Size ArrangeContent(const Rect& rect);

  // Whether that axis has a bar with a non-zero range.
  bool IsVScrollActive() const;
  bool IsHScrollActive() const;
  // Places the box and its content at `rect` and sets the bars' ranges.
  void Relayout(const Rect& rect);
  bool IsHoldEnd() const { return hold_end_; }
  int GetVerticalLineUnit() const { return v_line_unit_; }
  int GetHorizontalLineUnit() const { return h_line_unit_; }
  bool IsDefaultDisplayScrollBar() const { return default_display_; }

 private:
  void OnKeyScroll(_Msg2* msg, bool vertical);
  void OnTouchScroll(_Msg2* msg);
  // Whole lines on one axis, up or left when negative, in one move.
  void ScrollLines(bool vertical, int64_t lines);
  // The bar to show or hide with the mouse: it exists, has a range, is
  // enabled and hides itself.
  bool FollowsHover(const ScrollBar* bar) const;
  // Placement of one bar; the horizontal one exchanges the axes.
  void PlaceBar(ScrollBar* bar, bool vertical, const Rect& rect, int content_extent);
  void PaintBars(IRender* render, const Rect& rect);

  std::unique_ptr<ScrollBar> vbar_;
  std::unique_ptr<ScrollBar> hbar_;
  int v_line_unit_ = 30;
  int h_line_unit_ = 30;
  bool placing_ = false;
  bool hold_end_ = false;
  bool bars_float_ = true;
  bool default_display_ = true;
  Rect bar_padding_;
  Point drag_point_{-1, -1};
};

}  // namespace zuruva
