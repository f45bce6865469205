#include "zuruva/controls/rich_edit.h"

#include <algorithm>

#include "platform/text/utf.h"
#include "zuruva/core/dc.h"
#include "zuruva/core/global_styles.h"
#include "zuruva/core/lang_table.h"
#include "zuruva/core/text_format.h"
#include "zuruva/core/skin_errors.h"
#include "zuruva/core/timer_manager.h"
#include "zuruva/core/value_syntax.h"
#include "zuruva/core/window.h"

namespace zuruva {
namespace {

constexpr int kCaretBlinkMs = 500;

uint32_t SetBits(uint32_t word, uint32_t bits, bool on) { return on ? word | bits : word & ~bits; }

}  // namespace

RichEdit::RichEdit() { layout_.Update(store_, LayoutStyle(), 0); }

bool RichEdit::SetAttribute(std::u16string_view name, const char16_t* value) {
  if (value == nullptr)
    return false;
  const auto flag = [&] { return ReadIntValue(name, value) != 0; };
  if (name == u"multiline") {
    style_ = SetBits(style_, ES_MULTILINE, flag());
    store_.SetMultiline(flag());
  } else if (name == u"readonly") {
    SetReadOnly(flag());
  } else if (name == u"password") {
    SetPassword(flag());
  } else if (name == u"number") {
    number_ = flag();
    style_ = SetBits(style_, ES_NUMBER, number_);
  } else if (name == u"autohscroll") {
    style_ = SetBits(style_, ES_AUTOHSCROLL, flag());
  } else if (name == u"align") {
    ApplyAlign(value);
  } else if (name == u"normaltextcolor") {
    normal_text_color_ = value;
    if (IsEnabled())
      SetTextColor(value);
  } else if (name == u"disabledtextcolor") {
    disabled_text_color_ = value;
    if (!IsEnabled())
      SetTextColor(value);
  } else if (name == u"caretcolor") {
    caret_color_ = value;
  } else if (name == u"promptmode") {
    prompt_mode_ = prompt_mode_ || flag();
  } else if (name == u"promptcolor") {
    prompt_color_ = value;
  } else if (name == u"prompttext") {
    SetPromptText(value);
  } else if (name == u"prompttextid") {
    SetPromptTextId(value);
  } else if (name == u"focusedimage") {
    focused_image_.Set(value);
    Redraw(false);
  } else if (name == u"font") {
    font_ = value;
    Relayout();
  } else if (name == u"text") {
    SetText(value);
  } else if (name == u"textid") {
    SetText(GetLangString(value));
  } else if (name == u"wanttab") {
    want_tab_ = flag();
  } else if (name == u"wantreturnmsg") {
    want_return_msg_ = flag();
  } else if (name == u"returnmsgwantctrl") {
    return_msg_want_ctrl_ = flag();
  } else if (name == u"rich") {
    rich_ = flag();
  } else if (name == u"limittext") {
    SetLimitText(ReadIntValue(name, value));
  } else {
    return Base::SetAttribute(name, value);
  }
  return true;
}

// Every word found applies, in this order, so a later word of the list wins.
void RichEdit::ApplyAlign(std::u16string_view value) {
  if (value.find(u"left") != std::u16string_view::npos)
    style_ &= ~(ES_CENTER | ES_RIGHT);
  if (value.find(u"hcenter") != std::u16string_view::npos)
    style_ = (style_ & ~ES_RIGHT) | ES_CENTER;
  if (value.find(u"right") != std::u16string_view::npos)
    style_ = (style_ & ~ES_CENTER) | ES_RIGHT;
  if (value.find(u"top") != std::u16string_view::npos)
    valign_ = 0;
  if (value.find(u"vcenter") != std::u16string_view::npos)
    valign_ = 1;
  if (value.find(u"bottom") != std::u16string_view::npos)
    valign_ = 2;
  Relayout();
}

TextLayoutStyle RichEdit::LayoutStyle() const {
  TextLayoutStyle style;
  style.font = zuruva::GetFont(font_.c_str(), GetDpiScale());
  style.color = text_color_.empty() ? 0xFF000000 : GetColor(text_color_.c_str());
  style.wrap = (style_ & ES_MULTILINE) != 0 && (style_ & ES_AUTOHSCROLL) == 0;
  style.password = IsPassword();
  style.align = (style_ & ES_CENTER) ? 1 : (style_ & ES_RIGHT) ? 2 : 0;
  style.show_selection = IsFocused() || (style_ & ES_READONLY) == 0;
  return style;
}

void RichEdit::Relayout() {
  Rect content = GetContentRect();
  layout_.Update(store_, LayoutStyle(), content.width());
  Redraw(false);
}

Rect RichEdit::TextRect() {
  Rect rect = GetContentRect();
  if (valign_ != 0) {
    const int free = rect.height() - layout_.NaturalSize().cy;
    const int shift = valign_ == 1 ? free / 2 : free;
    rect.top += shift;
    rect.bottom += shift;
  }
  return rect;
}

Rect RichEdit::CaretRect() {
  const Rect text = TextRect();
  Rect caret = layout_.CaretRect(store_.caret());
  return Rect{text.left + caret.left, text.top + caret.top, text.left + caret.right, text.top + caret.bottom};
}

void RichEdit::SetEnabled(bool enabled) {
  if (enabled == IsEnabled())
    return;
  Base::SetEnabled(enabled);
  SetTextColor(enabled ? normal_text_color_.c_str() : disabled_text_color_.c_str());
}

Size RichEdit::EstimateSize(Size available) {
  const int width = GetWidth();
  const int height = GetHeight();
  if (width != kSizeAuto && height != kSizeAuto)
    return Base::EstimateSize(available);
  const Rect padding = Rect{GetContentRect().left - GetPos().left, GetContentRect().top - GetPos().top,
                            GetPos().right - GetContentRect().right, GetPos().bottom - GetContentRect().bottom};
  const int fixed_width = width == kSizeAuto ? 0 : GetScaledWidth();
  layout_.Update(store_, LayoutStyle(), fixed_width == 0 ? 0 : fixed_width - padding.left - padding.right);
  const Size natural = layout_.NaturalSize();
  Size size{GetScaledWidth(), GetScaledHeight()};
  if (width == kSizeAuto)
    size.cx = natural.cx + padding.left + padding.right;
  else
    size.cy = natural.cy + padding.top + padding.bottom;
  return size;
}

// The text wraps at the new width.
void RichEdit::SetPos(const Rect& rect) {
  Base::SetPos(rect);
  Relayout();
}

// Text and selection.

void RichEdit::SetText(const char16_t* text) {
  if (text == nullptr)
    return;
  Edited(store_.SetText(text));
}

const char16_t* RichEdit::GetText() {
  text_result_ = store_.text();
  return text_result_.c_str();
}

int RichEdit::SelectAll() {
  store_.SetSel(0, -1);
  Relayout();
  return store_.length();
}

void RichEdit::SetLimitText(int limit) { store_.SetLimit(limit); }

void RichEdit::SetReadOnly(bool on) {
  style_ = SetBits(style_, ES_READONLY, on);
  Redraw(false);
}

void RichEdit::SetPassword(bool on) {
  style_ = SetBits(style_, ES_PASSWORD, on);
  Relayout();
}

void RichEdit::SetTextColor(const char16_t* color) {
  if (color == nullptr || text_color_ == color)
    return;
  text_color_ = color;
  Relayout();
}

void RichEdit::SetPromptText(const char16_t* text) {
  if (text == nullptr || prompt_text_ == text)
    return;
  prompt_text_ = text;
  Redraw(false);
}

void RichEdit::SetPromptTextId(const char16_t* id) {
  if (id == nullptr || prompt_text_id_ == id)
    return;
  prompt_text_id_ = id;
  Redraw(false);
}

void RichEdit::SetPromptColor(const char16_t* color) {
  if (color == nullptr || vq::text::equals_ignore_case(prompt_color_, color))
    return;
  prompt_color_ = color;
  Redraw(false);
}

void RichEdit::AppendRun(const char16_t* text, const char16_t* color, bool with_effects, uint32_t effects) {
  if (!rich_ || text == nullptr || color == nullptr || *text == 0 || *color == 0)
    return;
  const int32_t before = store_.length() - (store_.sel_max() - store_.sel_min());
  bool changed = store_.ReplaceSel(text);
  const int32_t added = store_.length() - before;
  store_.SetSel(store_.caret() - added, store_.caret());
  CharFormat format{true, GetColor(color), with_effects ? effects : 0};
  store_.SetSelectionFormat(format);
  store_.SetSel(-1, 0);
  store_.SetSelectionFormat(CharFormat{});
  Edited(changed);
}

void RichEdit::AppendColorText(const char16_t* text, const char16_t* color) { AppendRun(text, color, false, 0); }

void RichEdit::AppendStyledText(const char16_t* text, const char16_t* color, uint32_t effects) {
  AppendRun(text, color, true, effects & 0xF);
}

bool RichEdit::OnTextChanged() {
  if (GetWindow() != nullptr)
    GetWindow()->SendNotify(this, EVENT_TEXTCHANGED, 0, 0);
  return true;
}

void RichEdit::Edited(bool changed) {
  Relayout();
  if (caret_on_)
    ShowCaret(true);
  if (changed)
    OnTextChanged();
}

void RichEdit::Insert(std::u16string_view text) {
  if (IsReadOnly())
    return;
  Edited(store_.ReplaceSel(text));
}

// Caret.

void RichEdit::ShowCaret(bool show) {
  caret_timer_.Reset();
  caret_on_ = show;
  if (show)
    TimerManager::Get().AddTimer(caret_timer_.GetWeakRef(), MakeWeakCallback<void()>(&RichEdit::OnCaretTimer, this),
                                 kCaretBlinkMs, -1);
  Redraw(false);
}

void RichEdit::OnCaretTimer() {
  caret_on_ = !caret_on_;
  Redraw(false);
}

// Painting.

void RichEdit::Paint(IRender* render, const Rect& rect) {
  if (intersect(rect, GetPos()).empty())
    return;
  ControlBase::Paint(render, rect);
  HDC dc = render->GetDC();
  CairoContext cr = dc != nullptr ? dc->Begin() : nullptr;
  if (cr == nullptr)
    return;
  const Rect text = TextRect();
  const Point org = dc->window_org();
  const Point offset = GetScrollOffset();
  cairo_rectangle(cr.get(), GetContentRect().left - org.x, GetContentRect().top - org.y, GetContentRect().width(),
                  GetContentRect().height());
  cairo_clip(cr.get());
  layout_.Draw(cr.get(), text.left - org.x - offset.x, text.top - org.y - offset.y);
}

void RichEdit::PaintChildren(IRender* render, const Rect& rect) {
  if (!IsReadOnly() && caret_on_ && IsFocused()) {
    const Rect caret = CaretRect();
    const ARGB color = caret_color_.empty() ? 0xFF000000 : GetColor(caret_color_.c_str());
    render->DrawLine(Rect{caret.left, caret.top, caret.left, caret.bottom}, 1, color);
  }
  Base::PaintChildren(render, rect);
}

void RichEdit::PaintStateImages(IRender* render) {
  if (IsReadOnly())
    return;
  if (!IsFocused() || !DrawImage(render, focused_image_, GetPos(), -1))
    Base::PaintStateImages(render);
  if (store_.length() != 0 || prompt_color_.empty())
    return;
  const std::u16string prompt = !prompt_text_.empty() ? prompt_text_ : GetLangText(prompt_text_id_.c_str());
  if (prompt.empty())
    return;
  render->DrawText(TextRect(), prompt, GetColor(prompt_color_.c_str()), font_.c_str(), DT_NOCLIP, GetDpiScale(), 255,
                   false, false);
}

}  // namespace zuruva
