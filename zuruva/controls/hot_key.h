// HotKey (layout tag "HotKey"): a label that captures a keyboard shortcut.
// While focused, the keys pressed (Ctrl, Shift, Alt and one other key)
// become its value, modifiers in the high byte and the virtual key in the
// low byte, shown as the keys' names joined by " + " with a blinking caret
// after the text. Backspace, Tab, Return, Escape, Space and Delete clear it.
// It sends no events. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "zuruva/controls/caret_blink.h"
#include "zuruva/controls/control_templates.h"
#include "zuruva/controls/label_template.h"

namespace zuruva {

inline constexpr uint16_t HOTKEYF_SHIFT = 0x1;
inline constexpr uint16_t HOTKEYF_CONTROL = 0x2;
inline constexpr uint16_t HOTKEYF_ALT = 0x4;

inline constexpr uint16_t HKCOMB_NONE = 0x1;
inline constexpr uint16_t HKCOMB_S = 0x2;
inline constexpr uint16_t HKCOMB_C = 0x4;
inline constexpr uint16_t HKCOMB_A = 0x8;
inline constexpr uint16_t HKCOMB_SC = 0x10;
inline constexpr uint16_t HKCOMB_SA = 0x20;
inline constexpr uint16_t HKCOMB_CA = 0x40;
inline constexpr uint16_t HKCOMB_SCA = 0x80;

class HotKey final : public LabelTemplateTemplate<ControlT<HotKey, IHotKey, ControlBase>> {
  using Base = LabelTemplateTemplate<ControlT<HotKey, IHotKey, ControlBase>>;

 public:
  using ControlBase::GetDpiScale;
  using ControlBase::GetParent;
  using ControlBase::GetPos;
  using ControlBase::IsEnabled;
  using ControlBase::IsMouseEnabled;
  using ControlBase::Redraw;

  bool SetAttribute(std::u16string_view name, const char16_t* value) override;
  bool CanFocus() const override { return IsEnabled(); }
  void DoEvent(_Msg2* msg) override;
  void PaintChildren(IRender* render, const Rect& rect) override;

  void SetRules(uint16_t rules, uint16_t replacement) override;
  void SetHotKey(uint16_t vk, uint16_t modifiers) override;
  void GetHotKey(uint16_t* vk, uint16_t* modifiers) override;

  uint16_t value() const { return value_; }
  bool caret_on() const { return caret_.on(); }
  // The caret line: (x, top, x, bottom) in layout coordinates.
  const Rect& caret_line() const { return caret_line_; }

 private:
  void OnKeyDown(uint32_t key, uint32_t key_data);
  // The modifiers a pressed combination stands for under the rules.
  uint16_t EffectiveModifiers() const;
  void UpdateText();
  void UpdateCaret();

  CaretBlink caret_{[this] { Redraw(false); }};
  Rect caret_line_;
  std::u16string caret_color_;
  bool focused_ = false;
  uint16_t value_ = 0;
  uint16_t rules_ = 0;
  uint16_t replacement_ = 0;
  uint8_t pressed_ = 0;
  uint32_t key_data_ = 0;
  std::u16string null_text_;
};

}  // namespace zuruva
