// CheckBoxTemplate<X> adds a selected state to a button: a click (or Space
// or Return) toggles it and sends "select" (40) or "unselect" (41) instead
// of the click. While selected the control paints its selected look: fill
// and border colours per state, the selected status and fore images (image
// kinds 2 and 3 of its image set, with the usual state fallbacks) and the
// selected text colour; no selected image means no image. A disabled
// selected control without a disabled text colour keeps the colour it has
// when enabled. CheckBoxTemplateTemplate closes the layer with IsSelected.
// UI thread only.
#pragma once

#include <string>

#include "zuruva/controls/button_template.h"
#include "zuruva/core/skin_errors.h"

namespace zuruva {

inline constexpr int kImageSelectedStatus = 2;
inline constexpr int kImageSelectedFore = 3;

template <typename X>
class CheckBoxTemplate : public ButtonTemplateTemplate<X> {
 public:
  bool SetAttribute(std::u16string_view name, const char16_t* value) override {
    if (value == nullptr)
      return false;
    if (name == u"selected") {
      SetSelected(ReadIntValue(name, value) != 0, true);
    } else if (const int s = StateOfAttribute(name, u"selected", u"image"); s >= 0) {
      SetSelectedStateImage(s, value);
    } else if (name == u"selectedtextcolor") {
      selected_text_color_ = value;
      this->Self().Redraw(false);
    } else if (const int c = StateOfAttribute(name, u"selected", u"color"); c >= 0) {
      SetSelectedStateColor(c, value);
    } else if (const int b = StateOfAttribute(name, u"selecte", u"bordercolor"); b >= 0) {
      SetSelectedBorderColor(b, value);
    } else if (const int f = StateOfAttribute(name, u"selectedfore", u"image"); f >= 0) {
      SetSelectedForeImage(f, value);
    } else {
      return ButtonTemplateTemplate<X>::SetAttribute(name, value);
    }
    return true;
  }

  // Stores the state; a change redraws and, with `notify` and a window,
  // sends "select" or "unselect".
  virtual void SetSelected(bool selected, bool notify) {
    if (selected == selected_)
      return;
    selected_ = selected;
    Window* window = this->GetWindow();
    if (window != nullptr && notify)
      window->SendNotify(&this->Self(), selected ? EVENT_SELECT : EVENT_UNSELECT, 0, 0);
    this->Self().Redraw(false);
  }
  bool selected() const { return selected_; }

  void Activate() override {
    if (this->IsActivatable())
      SetSelected(!selected_, true);
  }

  void SetSelectedStateImage(int state, const char16_t* value) { SetSelectedImage(kImageSelectedStatus, state, value); }
  void SetSelectedForeImage(int state, const char16_t* value) { SetSelectedImage(kImageSelectedFore, state, value); }
  void SetSelectedStateColor(int state, const char16_t* value) {
    selected_colors_[state] = ParseColorInfo(value);
    this->Self().Redraw(false);
  }
  void SetSelectedBorderColor(int state, const char16_t* value) {
    selected_border_colors_[state] = ParseColorInfo(value);
    this->Self().Redraw(false);
  }

  void PaintStateColors(IRender* render) override {
    if (!selected_)
      return X::PaintStateColors(render);
    this->PaintStateColor(render, selected_colors_, this->Self().GetPos(), this->GetScaledBorderRound(),
                          this->GetState());
  }

  void PaintBorder(IRender* render) override {
    if (!selected_)
      return X::PaintBorder(render);
    this->PaintStateBorder(render, selected_border_colors_, this->Self().GetPos(), this->GetScaledBorderRound(),
                           this->GetScaledBorderSize(), this->GetState());
  }

  void PaintStateImages(IRender* render) override {
    if (!selected_)
      return X::PaintStateImages(render);
    this->PaintStateImage(render, this->image_set(), Rect{}, kImageSelectedStatus, this->GetState());
    this->PaintStateImage(render, this->image_set(), Rect{}, kImageSelectedFore, this->GetState());
  }

  void PaintText(IRender* render) override {
    if (!selected_)
      return ButtonTemplateTemplate<X>::PaintText(render);
    const std::u16string text = this->GetTextString();
    if (text.empty())
      return;
    LabelText& label = this->label();
    std::u16string color = !selected_text_color_.empty() ? selected_text_color_ : label.TextColorFor(kStateNormal);
    if (!this->IsEnabled() && label.HasTextColor(kStateDisabled))
      color = label.TextColorFor(kStateDisabled);
    render->DrawText(label.TextRect(this->Self()), text, GetColor(color.c_str()), label.font_id().c_str(),
                     label.PaintStyle(), this->GetDpiScale(), 255, false, false);
  }

  bool HasHotState() override {
    const ColorInfo* hot_fill = selected_colors_.Find(kStateHot);
    const ColorInfo* hot_border = selected_border_colors_.Find(kStateHot);
    return (hot_fill != nullptr && !hot_fill->text.empty()) || ButtonTemplateTemplate<X>::HasHotState() ||
           (hot_border != nullptr && !hot_border->text.empty());
  }

  // An automatic size comes from the selected image when there is no other.
  ImageAttribute* GetMainImage() override {
    if (ImageAttribute* image = X::GetMainImage(); image != nullptr)
      return image;
    return this->image_set().GetFirstImage(kImageSelectedStatus);
  }

 protected:
  void StoreSelected(bool selected) { selected_ = selected; }

 private:
  void SetSelectedImage(int kind, int state, const char16_t* value) {
    this->image_set().Set(kind, state, value);
    if (this->GetWidth() == kSizeAuto || this->GetHeight() == kSizeAuto)
      this->NeedParentUpdate();
    else
      this->Self().Redraw(false);
  }

  bool selected_ = false;
  std::u16string selected_text_color_;
  StateColors selected_colors_;
  StateColors selected_border_colors_;
};

template <typename X>
class CheckBoxTemplateTemplate : public CheckBoxTemplate<X> {
 public:
  virtual bool IsSelected() { return this->selected(); }
};

}  // namespace zuruva
