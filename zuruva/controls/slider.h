// Slider (layout tag "Slider") is a progress bar with a thumb: dragging the
// thumb, releasing the button anywhere on the slider (a click) or turning
// the wheel ("step" per notch) sets the value and sends "valuechange" (47)
// with the causing event's code in wparam. The value follows the pointer
// without rounding to the step; the wheel does not limit it, the next
// paint clamps it into the range. A vertical slider has its maximum at the
// top. The bar fills from the start edge to the thumb's centre, inside
// "progressbarpadding"; the thumb is filled and drawn per its state
// (normal, hot under the pointer, pushed while dragged). A slider raises no
// "menu" event. UI thread only.
#pragma once

#include "zuruva/controls/control_templates.h"
#include "zuruva/controls/progress_template.h"

namespace zuruva {

class Slider final : public ProgressTemplate<ControlT<Slider, ISlider, ControlBase>> {
  using Base = ProgressTemplate<ControlT<Slider, ISlider, ControlBase>>;

 public:
  using ControlBase::DpiScaleRect;
  using ControlBase::DpiScaleSize;
  using ControlBase::GetParent;
  using ControlBase::GetPos;
  using ControlBase::GetScrollOffset;
  using ControlBase::Redraw;

  bool SetAttribute(std::u16string_view name, const char16_t* value) override;
  void ReleaseImages() override;
  void DoEvent(_Msg2* msg) override;
  void PaintStateImages(IRender* render) override;
  // From the bar's start edge to the thumb's centre.
  void GetProgressRect(Rect* out) override;

  // The thumb size as set (design pixels); null is ignored.
  void GetThumbSize(Size* out) override;
  void SetThumbSize(const Size* size) override;

  // Layout coordinates.
  Rect GetThumbRect();
  // The value at a layout point, from the full control rect.
  double ValueAt(Point point);
  int GetThumbState() const { return thumb_state_; }

 protected:
  Rect GetBarRect() override;

 private:
  Size ScaledThumb() const;
  void SetThumbState(int state);
  void Change(double value, int cause);

  int step_ = 1;
  Size thumb_size_{10, 10};
  ImageAttribute thumb_images_[4];
  StateColors thumb_colors_;
  Rect thumb_round_;
  Rect bar_padding_;
  int thumb_state_ = kStateNormal;
};

}  // namespace zuruva
