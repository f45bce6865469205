// RichEdit's input: keys, characters, the clipboard and the mouse.
#include <algorithm>
#include <utility>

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

bool IsWordChar(char16_t c) {
  return c >= 0x80 || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

// The edit whose selection the desktop's selection holds, if any.
const void* g_selection_owner = nullptr;

// The desktop's line ends: the store's CR breaks become line feeds.
std::u16string WithLineFeeds(std::u16string text) {
  std::replace(text.begin(), text.end(), u'\r', u'\n');
  return text;
}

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
      ControlBase::DoEvent(msg);  // NOLINT(bugprone-parent-virtual-call): handed on as a plain control
    return;
  }
  switch (msg->type) {
    case EVENT_KEYDOWN: OnKeyDown(msg); return;
    case EVENT_CHAR: OnChar(static_cast<char16_t>(msg->wparam)); return;
    case EVENT_POINTERDOWN: OnScreenKeyboardManager::Instance().RequestKeyboard(true); [[fallthrough]];
    case EVENT_BUTTONDOWN:
      OnButtonDown(msg, KeyDown(VK_SHIFT));
      dragging_ = true;
      return;
    case EVENT_MOUSEMOVE:
      if (dragging_)
        OnButtonDown(msg, true);
      return;
    case EVENT_BUTTONUP:
    case EVENT_POINTERUP: OnTextButtonUp(msg); return;
    case EVENT_DOUBLECLICK:
      if (IsReadOnly())
        SelectAll();
      else
        SelectWordAtCaret();
      return;
    case EVENT_SCROLLWHEEL:
      if (!KeyDown(VK_CONTROL))
        Base::DoEvent(msg);
      return;
    case EVENT_IME_STARTCOMPOSITION:
      composing_ = true;
      ReportImeSpot();
      Redraw(false);
      return;
    case EVENT_IME_ENDCOMPOSITION:
      composing_ = false;
      Redraw(false);
      return;
    case EVENT_SETCURSOR: OnSetCursor(msg); return;
    case EVENT_INTERNAL_MIDDLECLICK: PasteSelectionAt(msg); return;
    case EVENT_INTERNAL_FOCUSGAINED:
      // Marks it focused; the scrolling box's handling is not the edit's.
      ControlBase::DoEvent(msg);  // NOLINT(bugprone-parent-virtual-call)
      ShowCaret(true);
      Relayout();
      ReportImeSpot();
      return;
    case EVENT_INTERNAL_FOCUSLOST:
      if (const char16_t high = std::exchange(pending_high_, 0); high != 0)
        Insert(std::u16string_view(&high, 1), true);  // its pair never came
      // NOLINTNEXTLINE(bugprone-parent-virtual-call): as above
      ControlBase::DoEvent(msg);
      ShowCaret(false);
      dragging_ = false;
      composing_ = false;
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
  const Point scroll = TextScroll();
  store_.MoveCaretTo(layout_.HitTest(msg->x + offset.x - text.left + scroll.x, msg->y + offset.y - text.top + scroll.y),
                     extend);
  Relayout();
  ScrollCaretIntoView();
  if (caret_.on())
    ShowCaret(true);
}

// A click (not the end of a drag) on a link reports it.
void RichEdit::OnTextButtonUp(_Msg2* msg) {
  const bool clicked = dragging_ && !store_.has_selection();
  dragging_ = false;
  if (!clicked || !(event_mask_ & ENM_LINK))
    return;
  for (const CharRange& link : Links()) {
    if (store_.caret() >= link.cp_min && store_.caret() < link.cp_max) {
      EnLink notice;
      notice.msg = vq::win::WM_LBUTTONUP;
      notice.lparam =
          static_cast<LParam>(static_cast<uint32_t>(msg->x & 0xFFFF) | (static_cast<uint32_t>(msg->y & 0xFFFF) << 16));
      notice.chrg = link;
      OnTxNotify(EN_LINK, &notice);
      return;
    }
  }
}

// A double click selects the word under the caret: a run of letters and
// digits, or of anything else but blanks.
void RichEdit::SelectWordAtCaret() {
  const std::u16string& text = store_.text();
  const auto kind = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' ? 0 : IsWordChar(c) ? 1 : 2; };
  int32_t start = store_.caret();
  int32_t end = start;
  if (end < store_.length()) {
    const int k = kind(text[end]);
    while (start > 0 && kind(text[start - 1]) == k)
      --start;
    while (end < store_.length() && kind(text[end]) == k)
      ++end;
  }
  store_.SetSel(start, end);
  Relayout();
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
    Insert(u"", false);
  } else if ((ctrl && key == 'V') || (shift && key == VK_INSERT)) {
    Paste();
  } else if (ctrl && (key == 'Z' || key == 'Y')) {
    if (!IsReadOnly())
      Edited(key == 'Z' ? store_.Undo() : store_.Redo());
  } else if (key == VK_BACK || key == VK_DELETE) {
    if (!IsReadOnly()) {
      Edited(store_.UndoableEdit(false,
                                 [&] { return key == VK_BACK ? store_.DeleteBackward() : store_.DeleteForward(); }));
    }
  } else if (MoveCaretByKey(key, shift, ctrl)) {
    Relayout();
    ScrollCaretIntoView();
    if (caret_.on())
      ShowCaret(true);
  }
}

bool RichEdit::MoveCaretByKey(uint16_t key, bool extend, bool ctrl) {
  int32_t index = store_.caret();
  switch (key) {
    case VK_LEFT: index = store_.has_selection() && !extend ? store_.sel_min() : store_.PrevChar(index); break;
    case VK_RIGHT: index = store_.has_selection() && !extend ? store_.sel_max() : store_.NextChar(index); break;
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
  if (c == u'\t' && KeyDown(VK_CONTROL))
    return;  // Ctrl+Tab moves the focus; it is never text
  if (c == u'\t' && !want_tab_) {
    if (GetWindow() != nullptr)
      GetWindow()->SendNotify(this, EVENT_TAB, 0, 0);
    return;
  }
  // A character beyond the BMP comes as two units: they go in together, so
  // the limit takes both or neither.
  const char16_t high = pending_high_;
  pending_high_ = 0;
  if (c >= 0xD800 && c <= 0xDBFF) {
    if (high != 0)
      Insert(std::u16string_view(&high, 1), true);
    pending_high_ = c;
    return;
  }
  if (high != 0) {
    const char16_t units[2] = {high, c};
    const bool low = c >= 0xDC00 && c <= 0xDFFF;
    Insert(std::u16string_view(units, low ? 2 : 1), true);
    if (low)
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
  Insert(std::u16string_view(&c, 1), true);
}

void RichEdit::Copy() {
  if (store_.has_selection() && !IsPassword())
    set_clipboard_text(WithLineFeeds(store_.SelectedText()));
}

void RichEdit::OfferSelection() {
  if (!store_.has_selection() || IsPassword() || GetWindow() == nullptr) {
    WithdrawSelection();
    return;
  }
  const std::pair<int32_t, int32_t> range{store_.sel_min(), store_.sel_max()};
  if (g_selection_owner == this && offered_ == range)
    return;
  if (set_primary_selection_text(WithLineFeeds(store_.SelectedText()))) {
    g_selection_owner = this;
    offered_ = range;
  }
}

void RichEdit::WithdrawSelection() {
  offered_.reset();
  if (g_selection_owner != this)
    return;
  g_selection_owner = nullptr;
  clear_primary_selection();
}

void RichEdit::PasteSelectionAt(_Msg2* msg) {
  if (IsReadOnly())
    return;
  // Read first: moving the caret ends this edit's own selection, which may
  // be the one offered.
  const std::optional<std::u16string> text = get_primary_selection_text();
  SetFocus();
  OnButtonDown(msg, false);
  const std::u16string pasted = text && number_ ? DigitsOf(*text) : text.value_or(u"");
  if (!pasted.empty())
    Insert(pasted, false);
}

void RichEdit::Paste() {
  const std::optional<std::u16string> clip = get_clipboard_text();
  if (!clip)
    return;
  if (!number_) {
    Insert(*clip, false);
    return;
  }
  // The digits go through the clipboard, which holds its own text again
  // afterwards.
  const std::u16string digits = DigitsOf(*clip);
  if (digits.empty())
    return;
  set_clipboard_text(digits);
  Insert(digits, false);
  set_clipboard_text(*clip);
}

}  // namespace zuruva
