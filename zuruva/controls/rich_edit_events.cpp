// RichEdit's input: keys, characters, the clipboard and the mouse.
#include <algorithm>

#include "platform/window/clipboard.h"
#include "platform/window/input.h"
#include "platform/window/virtual_keys.h"
#include "zuruva/controls/on_screen_keyboard.h"
#include "zuruva/controls/rich_edit.h"
#include "zuruva/core/window.h"

namespace zuruva {
namespace {

using namespace vq::win;

bool KeyDown(uint32_t vk) { return get_key_state(vk) < 0; }

std::u16string DigitsOf(std::u16string_view text) {
  std::u16string digits;
  std::copy_if(text.begin(), text.end(), std::back_inserter(digits), [](char16_t c) { return c >= u'0' && c <= u'9'; });
  return digits;
}

}  // namespace

void RichEdit::DoEvent(_Msg2* msg) {
  const bool mouse = msg->type >= EVENT_MOUSEMOVE && msg->type <= EVENT_SCROLLWHEEL;
  if ((mouse && !IsMouseEnabled()) || !IsEnabled()) {
    if (GetParent() != nullptr)
      GetParent()->HandleEvent(msg);
    else
      ControlBase::DoEvent(msg);
    return;
  }
  switch (msg->type) {
    case EVENT_KEYDOWN: OnKeyDown(msg); return;
    case EVENT_CHAR: OnChar(static_cast<char16_t>(msg->wparam)); return;
    case EVENT_POINTERDOWN:
      OnScreenKeyboardManager::Instance().RequestKeyboard(true);
      [[fallthrough]];
    case EVENT_BUTTONDOWN:
      OnButtonDown(msg, KeyDown(VK_SHIFT));
      dragging_ = true;
      return;
    case EVENT_MOUSEMOVE:
      if (dragging_)
        OnButtonDown(msg, true);
      return;
    case EVENT_POINTERUP:
    case EVENT_BUTTONUP: dragging_ = false; return;
    case EVENT_DOUBLECLICK:
      SelectAll();
      return;
    case EVENT_INTERNAL_FOCUSGAINED:
      ShowCaret(true);
      Relayout();
      return;
    case EVENT_INTERNAL_FOCUSLOST:
      ShowCaret(false);
      dragging_ = false;
      if (IsReadOnly())
        store_.SetSel(-1, 0);
      Relayout();
      OnScreenKeyboardManager::Instance().RequestKeyboard(false);
      return;
    default: Base::DoEvent(msg);
  }
}

void RichEdit::OnButtonDown(_Msg2* msg, bool extend) {
  const Rect text = TextRect();
  const Point offset = GetScrollOffset();
  store_.MoveCaretTo(layout_.HitTest(msg->x + offset.x - text.left, msg->y + offset.y - text.top), extend);
  Relayout();
  if (caret_on_)
    ShowCaret(true);
}

void RichEdit::OnKeyDown(_Msg2* msg) {
  const uint16_t key = msg->key;
  const bool ctrl = KeyDown(VK_CONTROL);
  const bool shift = KeyDown(VK_SHIFT);
  return_claimed_ = false;
  if (key == VK_RETURN && !shift && want_return_msg_ && ctrl == return_msg_want_ctrl_) {
    return_claimed_ = true;
    if (GetWindow() != nullptr)
      GetWindow()->SendNotify(this, EVENT_RETURN, 0, 0);
    return;
  }
  if (ctrl && key == 'A') {
    SelectAll();
  } else if (ctrl && (key == 'C' || key == VK_INSERT)) {
    Copy();
  } else if (ctrl && key == 'X') {
    Copy();
    Insert(u"");
  } else if ((ctrl && key == 'V') || (shift && key == VK_INSERT)) {
    Paste();
  } else if (key == VK_BACK || key == VK_DELETE) {
    if (!IsReadOnly())
      Edited(key == VK_BACK ? store_.DeleteBackward() : store_.DeleteForward());
  } else if (MoveCaretByKey(key, shift, ctrl)) {
    Relayout();
    if (caret_on_)
      ShowCaret(true);
  }
}

bool RichEdit::MoveCaretByKey(uint16_t key, bool extend, bool ctrl) {
  int32_t index = store_.caret();
  switch (key) {
    case VK_LEFT:
      index = store_.has_selection() && !extend ? store_.sel_min() : store_.PrevChar(index);
      break;
    case VK_RIGHT:
      index = store_.has_selection() && !extend ? store_.sel_max() : store_.NextChar(index);
      break;
    case VK_HOME: index = ctrl ? 0 : store_.LineStart(index); break;
    case VK_END: index = ctrl ? store_.length() : store_.LineEnd(index); break;
    case VK_UP: index = layout_.LineStep(index, -1); break;
    case VK_DOWN: index = layout_.LineStep(index, 1); break;
    default: return false;
  }
  store_.MoveCaretTo(index, extend);
  return true;
}

void RichEdit::OnChar(char16_t c) {
  if (return_claimed_) {
    return_claimed_ = false;
    if (c == u'\r' || c == u'\n')
      return;
  }
  if (c == u'\t' && !want_tab_) {
    if (GetWindow() != nullptr)
      GetWindow()->SendNotify(this, EVENT_TAB, 0, 0);
    return;
  }
  if (c == u'\n')
    c = u'\r';  // Ctrl+Return types a line feed
  if (number_ && !(c >= u'0' && c <= u'9'))
    return;
  if (c < 0x20 && c != u'\t' && c != u'\r')
    return;  // Backspace and the Ctrl letters are keys, not text
  if (c == u'\r' && !store_.multiline())
    return;
  Insert(std::u16string_view(&c, 1));
}

void RichEdit::Copy() {
  if (store_.has_selection() && !IsPassword())
    set_clipboard_text(store_.SelectedText());
}

void RichEdit::Paste() {
  const std::optional<std::u16string> clip = get_clipboard_text();
  if (!clip)
    return;
  if (!number_) {
    Insert(*clip);
    return;
  }
  // The digits go through the clipboard, which holds its own text again
  // afterwards.
  const std::u16string digits = DigitsOf(*clip);
  if (digits.empty())
    return;
  set_clipboard_text(digits);
  Insert(digits);
  set_clipboard_text(*clip);
}

}  // namespace zuruva
