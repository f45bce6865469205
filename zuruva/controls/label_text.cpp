#include "zuruva/controls/label_text.h"

#include <algorithm>
#include <memory>

#include "zuruva/core/lang_table.h"
#include "zuruva/core/skin_errors.h"
#include "zuruva/core/window.h"

namespace zuruva {
namespace {

bool IsSet(const std::map<int, ColorInfo>& colors, int state) {
  const auto it = colors.find(state);
  return it != colors.end() && !it->second.text.empty();
}

// "<state>textcolor" names their state; -1 for any other name.
int TextColorState(std::u16string_view name) {
  static constexpr std::u16string_view kNames[] = {u"normaltextcolor", u"hottextcolor", u"pushedtextcolor",
                                                   u"disabledtextcolor"};
  for (int i = 0; i < 4; ++i) {
    if (name == kNames[i])
      return i;
  }
  return -1;
}

bool ReadFlag(std::u16string_view name, const char16_t* value) { return ReadIntValue(name, value) != 0; }

}  // namespace

IRender* MeasuringRender() {
  static const std::unique_ptr<IRender> render(CreateRender());
  return render.get();
}

std::u16string LabelText::GetTextString() const {
  if (!text_.empty())
    return text_;
  if (!text_id_.empty())
    return GetLangText(text_id_.c_str());
  return {};
}

void LabelText::SetTextString(ControlBase& control, const std::u16string& text) {
  if (text == text_)
    return;
  text_ = text;
  if (control.GetWidth() == kSizeAuto || control.GetHeight() == kSizeAuto)
    control.NeedParentUpdate();
  control.Redraw(false);
  UpdateAutoToolTip(control);
}

void LabelText::SetTextIdString(ControlBase& control, const std::u16string& id) {
  if (id == text_id_)
    return;
  text_id_ = id;
  if (control.GetWidth() == kSizeAuto || control.GetHeight() == kSizeAuto)
    control.NeedParentUpdate();
  else
    control.Redraw(false);
}

void LabelText::SetFont(ControlBase& control, const char16_t* font_id) {
  if (font_id == nullptr)
    return;
  font_id_ = font_id;
  control.Redraw(false);
}

void LabelText::SetTextColor(ControlBase& control, int state, const char16_t* color) {
  if (color == nullptr)
    return;
  text_colors_[state] = ParseColorInfo(color);
  control.Redraw(false);
}

bool LabelText::HasTextColor(int state) const { return IsSet(text_colors_, state); }

uint32_t LabelText::PaintStyle() {
  SyncSingleLine();
  return text_style_;
}

std::u16string LabelText::TextColorFor(int state) const {
  if (state == kStatePushed && !IsSet(text_colors_, kStatePushed))
    state = kStateHot;
  if (state == kStateHot && !IsSet(text_colors_, kStateHot))
    state = kStateNormal;
  if (state == kStateDisabled && !IsSet(text_colors_, kStateDisabled))
    state = kStateNormal;
  const auto it = text_colors_.find(state);
  return it != text_colors_.end() ? it->second.color : std::u16string();
}

void LabelText::ApplyAlign(const char16_t* value) {
  const std::u16string_view v(value);
  struct Keyword {
    std::u16string_view word;
    uint32_t clear;
    uint32_t set;
  };
  // Each keyword found anywhere in the value applies once, in this order.
  static constexpr Keyword kKeywords[] = {
      {u"left", DT_CENTER | DT_RIGHT | DT_VCENTER | DT_SINGLELINE, 0},
      {u"hcenter", DT_RIGHT, DT_CENTER},
      {u"right", DT_CENTER | DT_VCENTER | DT_SINGLELINE, DT_RIGHT},
      {u"top", DT_VCENTER | DT_BOTTOM, DT_SINGLELINE},
      {u"vcenter", DT_BOTTOM, DT_VCENTER | DT_SINGLELINE},
      {u"bottom", DT_VCENTER, DT_BOTTOM | DT_SINGLELINE},
  };
  for (const Keyword& k : kKeywords) {
    if (v.find(k.word) != std::u16string_view::npos)
      text_style_ = (text_style_ & ~k.clear) | k.set;
  }
}

bool LabelText::SetAttribute(ControlBase& control, std::u16string_view name, const char16_t* value) {
  auto set_flag = [&](bool& flag) {
    const bool v = ReadFlag(name, value);
    if (v != flag) {
      flag = v;
      control.Redraw(false);
    }
  };
  if (name == u"align") {
    ApplyAlign(value);
  } else if (name == u"endellipsis") {
    text_style_ = ReadFlag(name, value) ? text_style_ | DT_END_ELLIPSIS : text_style_ & ~DT_END_ELLIPSIS;
  } else if (name == u"linelimit") {
    set_flag(line_limit_);
  } else if (name == u"singleline") {
    set_flag(single_line_);
  } else if (name == u"text") {
    SetTextString(control, value);
  } else if (name == u"textid") {
    SetTextIdString(control, value);
  } else if (name == u"autotooltip") {
    auto_tooltip_ = ReadFlag(name, value);
    UpdateAutoToolTip(control);
  } else if (name == u"font") {
    SetFont(control, value);
  } else if (const int state = TextColorState(name); state >= 0) {
    SetTextColor(control, state, value);
  } else if (name == u"textpadding") {
    text_padding_ = ReadRectValue(name, value);
    if (control.GetWidth() == kSizeAuto || control.GetHeight() == kSizeAuto)
      control.NeedParentUpdate();
    else
      control.Redraw(false);
  } else if (name == u"gditext") {
    set_flag(gdi_text_);
  } else {
    return false;
  }
  return true;
}

void LabelText::SyncSingleLine() {
  text_style_ = single_line_ ? text_style_ | DT_SINGLELINE : text_style_ & ~DT_SINGLELINE;
}

Rect LabelText::MeasureWith(ControlBase& control, const std::u16string& text, int width) {
  Window* window = control.GetWindow();
  IRender* render = window != nullptr && window->GetRender() != nullptr ? window->GetRender() : MeasuringRender();
  return render->MeasureText(text, font_id_.c_str(), text_style_, control.GetDpiScale(), width, gdi_text_);
}

Rect LabelText::TextRect(const ControlBase& control) const {
  Rect pad = text_padding_;
  control.DpiScaleRect(pad, true);
  return deflate(control.GetPos(), pad);
}

Size LabelText::EstimateTextSize(ControlBase& control, Size available) {
  SyncSingleLine();
  control.SetWidthDependent(false);
  const bool auto_width = control.GetWidth() == kSizeAuto;
  int limit = std::max(control.GetScaledWidth(), 0);
  if (auto_width && control.GetMaxWidth() >= 0 && control.GetMaxWidth() != kNoMaximum) {
    const Rect m = control.GetScaledMargin();
    limit = control.GetScaledMaxWidth() - m.left - m.right;
  }
  Size result;
  const std::u16string text = GetTextString();
  if (text.empty())
    return result;
  Rect pad = text_padding_;
  control.DpiScaleRect(pad, true);
  const Rect measured = MeasureWith(control, text, limit);
  int w = measured.width();
  int h = measured.height();
  if (auto_width)
    result.cx = w + pad.left + pad.right;
  if (control.GetHeight() != kSizeAuto)
    return result;
  if (!single_line_ && auto_width && control.GetMaxWidth() == kSizeStretch) {
    // A wrapping text's height depends on the width it is given.
    control.SetWidthDependent(true);
    const int room = available.cx - pad.left - pad.right;
    if (w > room) {
      h = MeasureWith(control, text, room).height();
      w = room;
    }
  }
  return Size{w + pad.left + pad.right, h + pad.top + pad.bottom};
}

void LabelText::PaintText(ControlBase& control, IRender* render) {
  const std::u16string text = GetTextString();
  if (text.empty())
    return;
  const ARGB color = GetColor(TextColorFor(control.GetState()).c_str());
  SyncSingleLine();
  render->DrawText(TextRect(control), text, color, font_id_.c_str(), text_style_, control.GetDpiScale(), 255,
                   line_limit_, gdi_text_);
}

void LabelText::UpdateAutoToolTip(ControlBase& control) {
  if (!auto_tooltip_)
    return;
  if (auto_tooltip_text_.empty()) {
    auto_tooltip_text_ = control.GetToolTip();
    // The remembered text stands for the key from now on; left in place,
    // the key would show its text while the label fits.
    control.SetToolTipTextId(u"");
  }
  const std::u16string text = GetTextString();
  if (text.empty()) {
    control.SetToolTipText(u"");
    return;
  }
  const Rect room = TextRect(control);
  SyncSingleLine();
  const Rect needed = MeasureWith(control, text, std::max(0, control.GetScaledWidth()));
  const bool cut = room.width() < needed.width() || room.height() < needed.height();
  control.SetToolTipText(cut ? auto_tooltip_text_.c_str() : u"");
}

}  // namespace zuruva
