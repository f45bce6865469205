// The text layer of every text-bearing control: one text (or a language
// string id), a font, text colours per state, a padding and DrawText-style
// alignment flags. It measures the text for automatic sizes, paints it, and
// can show the control's tooltip only while the text does not fit.
//
// LabelTemplate (label_template.h) holds one LabelText and forwards to it;
// the operations take the control they serve. UI thread only.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "zuruva/core/control_base.h"
#include "zuruva/core/text_format.h"

namespace zuruva {

class LabelText {
 public:
  static constexpr uint32_t kLabelStyle = DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS;

  // The text, else the language string of the text id (looked up each
  // time, so a new language table shows at once), else empty.
  std::u16string GetTextString() const;
  // Each does nothing for the value already held.
  void SetTextString(ControlBase& control, const std::u16string& text);
  void SetTextIdString(ControlBase& control, const std::u16string& id);
  void SetFont(ControlBase& control, const char16_t* font_id);
  void SetTextColor(ControlBase& control, int state, const char16_t* color);

  // The label keys; false for a name that is not one of them.
  bool SetAttribute(ControlBase& control, std::u16string_view name, const char16_t* value);
  Size EstimateTextSize(ControlBase& control, Size available);
  void PaintText(ControlBase& control, IRender* render);
  // Shows the remembered tooltip while the text is cut, none while it fits.
  void UpdateAutoToolTip(ControlBase& control);
  bool HasHotTextColor() const { return HasTextColor(kStateHot); }
  bool HasTextColor(int state) const;
  // The style flags with "singleline" applied, for painting.
  uint32_t PaintStyle();
  // The control's position less the scaled text padding.
  Rect TextRect(const ControlBase& control) const;

  uint32_t text_style() const { return text_style_; }
  void set_text_style(uint32_t style) { text_style_ = style; }
  const std::u16string& text() const { return text_; }
  const std::u16string& text_id() const { return text_id_; }
  const std::u16string& font_id() const { return font_id_; }
  bool single_line() const { return single_line_; }
  const Rect& text_padding() const { return text_padding_; }
  // The size of a text in the label's font and style at a width.
  Rect MeasureWith(ControlBase& control, const std::u16string& text, int width);
  // The colour name a state paints with, after the state fallback.
  std::u16string TextColorFor(int state) const;

 private:
  void ApplyAlign(const char16_t* value);
  void SyncSingleLine();

  std::u16string font_id_;
  std::u16string auto_tooltip_text_;
  uint32_t text_style_ = kLabelStyle;
  bool single_line_ = true;
  bool line_limit_ = false;
  bool gdi_text_ = false;
  bool auto_tooltip_ = false;
  Rect text_padding_;
  std::u16string text_;
  std::u16string text_id_;
  std::map<int, ColorInfo> text_colors_;
};

// A renderer for measuring text where a control has no window (or its
// window no renderer yet).
IRender* MeasuringRender();

}  // namespace zuruva
