// LabelTemplate<X> gives a control or box (X is a ControlT or BoxT) its
// text layer (label_text.h): the label attributes, text measuring for
// automatic sizes, the text paint step, and the automatic tooltip after
// every placement. LabelTemplateTemplate<X> closes the layer with the label
// operations of the public interface (ILabel, ILabelBox, or new virtual
// operations where the interface has none). UI thread only.
#pragma once

#include <string>
#include <type_traits>

#include "platform/text/utf.h"
#include "zuruva/controls/label_text.h"

namespace zuruva {

template <typename X>
class LabelTemplate : public X {
 public:
  LabelTemplate() {
    // Plain labels take their text's size; label boxes take the room given.
    const int size = std::is_base_of_v<BoxBase, X> ? kSizeStretch : kSizeAuto;
    Self().SetWidth(size, false);
    Self().SetHeight(size, false);
  }

  bool SetAttribute(std::u16string_view name, const char16_t* value) override {
    if (value == nullptr)
      return false;
    return label_.SetAttribute(Self(), name, value) || X::SetAttribute(name, value);
  }
  Size EstimateTextSize(Size available) override { return label_.EstimateTextSize(Self(), available); }
  void PaintText(IRender* render) override { label_.PaintText(Self(), render); }
  void SetPos(const Rect& rect) override {
    const WeakRef alive = Self().GetWeakRef();
    X::SetPos(rect);
    if (!alive.expired())
      label_.UpdateAutoToolTip(Self());
  }
  bool HasHotState() override { return label_.HasHotTextColor() || X::HasHotState(); }

  virtual std::u16string GetTextString() { return label_.GetTextString(); }
  virtual std::string GetTextUtf8() { return vq::text::to_utf8(GetTextString()); }
  virtual void SetTextString(const std::u16string& text) { label_.SetTextString(Self(), text); }
  virtual void SetTextUtf8(const std::string& text) { SetTextString(vq::text::from_utf8(text)); }
  virtual void SetTextIdString(const std::u16string& id) { label_.SetTextIdString(Self(), id); }
  virtual void SetTextIdUtf8(const std::string& id) { SetTextIdString(vq::text::from_utf8(id)); }

  LabelText& label() { return label_; }

 protected:
  ControlBase& Self() { return static_cast<ControlBase&>(*this); }

 private:
  LabelText label_;
};

template <typename X>
class LabelTemplateTemplate : public LabelTemplate<X> {
 public:
  // These override the interface's operations where it has them (ILabel
  // has all five, ILabelBox the first two) and are new ones otherwise.
  virtual const char16_t* GetText() {
    static std::u16string buffer;  // one per control class
    buffer = this->GetTextString();
    return buffer.c_str();
  }
  virtual void SetText(const char16_t* text) {
    if (text != nullptr)
      this->SetTextString(text);
  }
  virtual void SetTextId(const char16_t* id) {
    if (id != nullptr)
      this->SetTextIdString(id);
  }
  virtual void SetTextColor(int state, const char16_t* color) {
    this->label().SetTextColor(this->Self(), state, color);
  }
  virtual void SetFont(const char16_t* font_id) { this->label().SetFont(this->Self(), font_id); }
};

}  // namespace zuruva
