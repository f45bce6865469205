// CircleProgress (layout tag "CircleProgress") is a progress bar that also
// draws a ring: a full background circle and, from 12 o'clock, an arc whose
// sweep follows the value (clockwise unless "clockwise" is 0), in one
// colour or a vertical gradient, with an optional indicator picture that
// sits on the ring's top point and turns with the progress. The plain bar
// painting still runs under it. Colours of 0 (the defaults) are
// transparent. It owns its indicator picture, which ReleaseImages drops
// until "indicator" names another file. UI thread only.
#pragma once

#include <memory>
#include <string>

#include "zuruva/controls/control_templates.h"
#include "zuruva/controls/progress_template.h"
#include "zuruva/core/bitmap.h"

namespace zuruva {

// Where the ring is drawn in a control rect: the square S around the
// centre and the rect A of the stroked circle, inset by half the pen (or
// by half the indicator's width when there is one).
struct CircleGeometry {
  Rect square;
  double arc_x = 0;
  double arc_y = 0;
  double arc_size = 0;
};
CircleGeometry GetCircleGeometry(const Rect& pos, int circle_width, int indicator_width);

class CircleProgress final : public ProgressTemplate<ControlT<CircleProgress, ICircleProgress, ControlBase>> {
  using Base = ProgressTemplate<ControlT<CircleProgress, ICircleProgress, ControlBase>>;

 public:
  using ControlBase::DpiScaleRect;
  using ControlBase::DpiScaleSize;
  using ControlBase::GetPos;
  using ControlBase::GetScrollOffset;
  using ControlBase::Redraw;

  bool SetAttribute(std::u16string_view name, const char16_t* value) override;
  void ReleaseImages() override;
  void PaintStateImages(IRender* render) override;
  void Reserved() override {}

  bool IsCircular() const { return circular_; }
  bool HasIndicator() const { return indicator_ != nullptr; }
  // The sweep the arc takes for the current value, in degrees (negative
  // counter-clockwise).
  double GetSweep();

 private:
  void SetIndicator(const char16_t* path);
  void PaintRing(IRender* render);

  bool circular_ = true;
  bool clockwise_ = true;
  int circle_width_ = 1;
  ARGB bg_color_ = 0;
  ARGB fg_color_ = 0;
  ARGB gradient_color_ = 0;
  std::shared_ptr<Bitmap> indicator_;
  std::u16string indicator_path_;
};

}  // namespace zuruva
