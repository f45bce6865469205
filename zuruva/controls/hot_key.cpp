#include "zuruva/controls/hot_key.h"

#include "platform/window/cursors.h"
#include "platform/window/keyboard_layout.h"
#include "platform/window/virtual_keys.h"
#include "zuruva/core/global_styles.h"
#include "zuruva/core/lang_table.h"
#include "zuruva/core/text_format.h"

namespace zuruva {
namespace {

using namespace vq::win;

constexpr size_t kTextChars = 64;

uint8_t ModifierOf(uint32_t key) {
  switch (key) {
    case VK_SHIFT: return HOTKEYF_SHIFT;
    case VK_CONTROL: return HOTKEYF_CONTROL;
    case VK_MENU: return HOTKEYF_ALT;
    default: return 0;
  }
}

// The rules bit that refuses exactly this combination of modifiers.
uint16_t RuleFor(uint16_t modifiers) {
  static constexpr uint16_t kRules[8] = {HKCOMB_NONE, HKCOMB_S,  HKCOMB_C,  HKCOMB_SC,
                                         HKCOMB_A,    HKCOMB_SA, HKCOMB_CA, HKCOMB_SCA};
  return kRules[modifiers & 7];
}

uint32_t KeyDataOf(uint32_t vk) { return map_virtual_key(vk, MAPVK_VK_TO_VSC) << 16; }

// Appends the key's name while the text has room for it.
void AppendName(std::u16string& text, uint32_t key_data) {
  char16_t name[kTextChars] = {};
  const int32_t room = static_cast<int32_t>(kTextChars - text.size());
  if (room > 1) {
    get_key_name_text(static_cast<LParam>(key_data), name, room);
    text += name;
  }
}

}  // namespace

bool HotKey::SetAttribute(std::u16string_view name, const char16_t* value) {
  if (value == nullptr)
    return false;
  if (name == u"caretcolor") {
    caret_color_ = value;
    return true;
  }
  if (name != u"nulltext" && name != u"nulltextid")
    return Base::SetAttribute(name, value);
  null_text_ = name == u"nulltext" ? std::u16string(value) : GetLangText(value);
  if (value_ == 0 && pressed_ == 0)
    SetTextString(null_text_);  // shown from the start, not only after a key
  return true;
}

void HotKey::SetRules(uint16_t rules, uint16_t replacement) {
  rules_ = rules;
  replacement_ = replacement;
}

void HotKey::SetHotKey(uint16_t vk, uint16_t modifiers) {
  value_ = static_cast<uint16_t>(((modifiers & 0xFF) << 8) | (vk & 0xFF));
  key_data_ = KeyDataOf(vk & 0xFF);
  UpdateText();
  UpdateCaret();
  Redraw(false);
}

void HotKey::GetHotKey(uint16_t* vk, uint16_t* modifiers) {
  if (vk != nullptr)
    *vk = value_ & 0xFF;
  if (modifiers != nullptr)
    *modifiers = value_ >> 8;
}

uint16_t HotKey::EffectiveModifiers() const { return (rules_ & RuleFor(pressed_)) ? replacement_ & 0xFF : pressed_; }

void HotKey::DoEvent(_Msg2* msg) {
  const bool mouse = msg->type >= EVENT_MOUSEMOVE && msg->type <= EVENT_SCROLLWHEEL;
  if ((mouse && !IsMouseEnabled()) || !IsEnabled()) {
    if (GetParent() != nullptr)
      GetParent()->HandleEvent(msg);
    else
      ControlBase::DoEvent(msg);
    return;
  }
  const uint32_t key_data = static_cast<uint32_t>(msg->lparam);
  switch (msg->type) {
    case EVENT_KEYDOWN:
    case EVENT_SYSKEYDOWN: OnKeyDown(static_cast<uint32_t>(msg->wparam), key_data); return;
    case EVENT_CHAR:
    case EVENT_SYSCHAR: OnKeyDown(map_virtual_key((key_data >> 16) & 0xFF, MAPVK_VSC_TO_VK), key_data); return;
    case EVENT_KEYUP:
    case EVENT_SYSKEYUP: {
      const uint8_t bit = ModifierOf(static_cast<uint32_t>(msg->wparam));
      if (bit == 0 || !(pressed_ & bit))
        return;
      pressed_ &= static_cast<uint8_t>(~bit);
      UpdateText();
      UpdateCaret();
      Redraw(false);
      return;
    }
    case EVENT_SETCURSOR: set_cursor(load_cursor(IDC_IBEAM)); return;
    case EVENT_INTERNAL_FOCUSGAINED:
      focused_ = true;
      caret_.Show(true);
      UpdateCaret();
      return;
    case EVENT_INTERNAL_FOCUSLOST:
      focused_ = false;
      caret_.Show(false);
      return;
    default: return;  // mouse input included: it changes nothing
  }
}

void HotKey::OnKeyDown(uint32_t key, uint32_t key_data) {
  const uint16_t old_value = value_;
  const uint8_t old_pressed = pressed_;
  value_ = 0;
  switch (key) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_SPACE:
    case VK_DELETE:
      UpdateText();
      UpdateCaret();
      Redraw(false);
      return;
    default: break;
  }
  if (const uint8_t bit = ModifierOf(key); bit != 0) {
    pressed_ |= bit;
  } else {
    value_ = static_cast<uint16_t>((EffectiveModifiers() << 8) | (key & 0xFF));
    key_data_ = key_data;
  }
  if (value_ == old_value && pressed_ == old_pressed)
    return;  // a repeating key
  UpdateText();
  UpdateCaret();
  Redraw(false);
}

void HotKey::UpdateText() {
  if (pressed_ == 0 && value_ == 0) {
    SetTextString(null_text_);
    return;
  }
  const uint16_t modifiers = value_ != 0 ? value_ >> 8 : EffectiveModifiers();
  std::u16string text;
  static constexpr struct {
    uint16_t bit;
    uint32_t vk;
  } kOrder[] = {{HOTKEYF_CONTROL, VK_CONTROL}, {HOTKEYF_SHIFT, VK_SHIFT}, {HOTKEYF_ALT, VK_MENU}};
  for (const auto& m : kOrder) {
    if (!(modifiers & m.bit))
      continue;
    AppendName(text, KeyDataOf(m.vk));
    text += u" + ";
  }
  if (value_ != 0)
    AppendName(text, key_data_);
  if (text.size() >= kTextChars)
    text.resize(kTextChars - 1);
  SetTextString(text);
}

void HotKey::UpdateCaret() {
  const Rect text = label().TextRect(*this);
  const int width = label().MeasureWith(*this, label().text(), 0).width();
  int x = text.left + width;
  const uint32_t style = label().text_style();
  if (style & DT_RIGHT)
    x = text.right;
  else if (style & DT_CENTER)
    x += (text.width() - width) / 2;
  caret_line_ = Rect{x, text.top, x, text.bottom};
}

void HotKey::PaintChildren(IRender* render, const Rect& rect) {
  if (!caret_.on() || intersect(rect, GetPos()).empty())
    return;
  const ARGB color = caret_color_.empty() ? 0xFF000000 : GetColor(caret_color_.c_str());
  render->DrawLine(caret_line_, std::max(1, GetDpiScale() / 100), color);
}

}  // namespace zuruva
