// ProgressTemplate<X> turns a label into a bar filled from a minimum to a
// maximum, left to right or bottom to top, with a colour (or a two-colour
// gradient) and an image over the filled part; the text lies over the bar.
// The value is stored as given and clamped only when painted; a range that
// is empty or inverted is repaired then (maximum = minimum + 1). The bar
// takes the place of the state images. UI thread only.
#pragma once

#include <algorithm>
#include <utility>

#include "zuruva/controls/label_template.h"
#include "zuruva/core/skin_errors.h"
#include "zuruva/core/text_format.h"

namespace zuruva {

template <typename X>
class ProgressTemplate : public LabelTemplateTemplate<X> {
 public:
  ProgressTemplate() {
    this->label().set_text_style(DT_CENTER | DT_SINGLELINE);
    this->Self().SetHeight(12, true);
  }

  bool SetAttribute(std::u16string_view name, const char16_t* value) override {
    if (value == nullptr)
      return false;
    if (name == u"hor") {
      const bool horizontal = ReadIntValue(name, value) != 0;
      if (horizontal == horizontal_)
        return true;
      horizontal_ = horizontal;
    } else if (name == u"min") {
      min_ = ReadIntValue(name, value);
    } else if (name == u"max") {
      max_ = ReadIntValue(name, value);
    } else if (name == u"value") {
      value_ = ReadIntValue(name, value);
    } else if (name == u"progressimage") {
      image_.Set(value);
    } else if (name == u"progresscolor") {
      if (color_.text == value)
        return true;
      color_ = ParseColorInfo(value);
    } else {
      return LabelTemplateTemplate<X>::SetAttribute(name, value);
    }
    this->Self().Redraw(false);
    return true;
  }

  virtual double GetValue() { return value_; }
  virtual void SetValue(double value) {
    value_ = value;
    this->Self().Redraw(false);
  }
  virtual void SetMax(double value) {
    max_ = static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
    this->Self().Redraw(false);
  }
  int GetMin() const { return min_; }
  int GetMax() const { return max_; }
  bool IsHorizontal() const { return horizontal_; }

  // The filled part, relative to the bar's top-left corner.
  virtual void GetProgressRect(Rect* out) {
    if (out == nullptr)
      return;
    const Rect pos = GetBarRect();
    const double w = pos.width();
    const double h = pos.height();
    const auto [low, high] = GetRange();
    const double v = std::clamp(value_, low, high);
    if (horizontal_)
      *out = Rect{0, 0, static_cast<int>(w * (v - low) / (high - low)), pos.height()};
    else
      *out = Rect{0, static_cast<int>((high - v) * h / (high - low)), pos.width(), pos.height()};
  }

  void PaintStateImages(IRender* render) override {
    if (max_ <= min_)
      max_ = min_ + 1;
    value_ = std::clamp(value_, static_cast<double>(min_), static_cast<double>(max_));
    Rect r;
    GetProgressRect(&r);
    const Rect pos = GetBarRect();
    if (!color_.text.empty()) {
      Rect fill = pos;
      if (horizontal_)
        fill.right = pos.left + r.right;
      else
        fill.top = pos.top + r.top;
      const Rect radii = this->GetScaledBorderRound();
      if (color_.IsGradient())
        render->FillGradientByName(fill, radii, color_.color1.c_str(), color_.color2.c_str(), color_.mode, 255);
      else
        render->FillRectByName(fill, radii, color_.color.c_str(), 255);
    }
    if (!image_.text.empty()) {
      const Rect dest{pos.left, pos.top, pos.left + r.width(), pos.top + r.height()};
      if (!dest.empty())
        this->DrawImage(render, image_, dest, -1);
    }
  }

  void ReleaseImages() override {
    LabelTemplateTemplate<X>::ReleaseImages();
    image_.Release();
  }

 protected:
  // Where the bar lies: the control's rect unless a class insets it.
  virtual Rect GetBarRect() { return this->Self().GetPos(); }
  // The range as painting repairs it: outside a paint it may still be
  // empty or inverted, and nothing divides by an empty one.
  std::pair<double, double> GetRange() const {
    const double low = min_;
    return {low, max_ > min_ ? static_cast<double>(max_) : low + 1};
  }

 private:
  bool horizontal_ = true;
  int max_ = 100;
  int min_ = 0;
  double value_ = 0;
  ImageAttribute image_;
  ColorInfo color_;
};

}  // namespace zuruva
