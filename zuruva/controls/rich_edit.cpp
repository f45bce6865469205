#include "zuruva/controls/rich_edit.h"

#include <string.h>

#include <algorithm>

#include "platform/text/utf.h"
#include "zuruva/controls/scroll_bar.h"
#include "zuruva/core/dc.h"
#include "zuruva/core/global_styles.h"
#include "zuruva/core/lang_table.h"
#include "zuruva/core/skin_errors.h"
#include "zuruva/core/text_format.h"
#include "zuruva/core/value_syntax.h"
#include "zuruva/core/window.h"

namespace zuruva {
namespace {

uint32_t SetBits(uint32_t word, uint32_t bits, bool on) { return on ? word | bits : word & ~bits; }

}  // namespace

RichEdit::RichEdit() { layout_.Update(store_, LayoutStyle(), 0); }

RichEdit::~RichEdit() { WithdrawSelection(); }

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
    Relayout();
  } else if (name == u"autovscroll") {
    style_ = SetBits(style_, ES_AUTOVSCROLL, flag());
  } else if (name == u"vscrollbar" || name == u"hscrollbar") {
    // 0x2000 stays while either bar does.
    const bool vertical = name == u"vscrollbar";
    const uint32_t own = vertical ? WS_VSCROLL_STYLE : WS_HSCROLL_STYLE;
    const uint32_t other = vertical ? WS_HSCROLL_STYLE : WS_VSCROLL_STYLE;
    style_ = flag() ? style_ | own | ES_NUMBER : style_ & ~own;
    if (!flag() && (style_ & other) == 0)
      style_ &= ~ES_NUMBER;
    Base::SetAttribute(name, value);
    Relayout();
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
  } else if (name == u"endellipsis") {
    end_ellipsis_ = flag();
    Relayout();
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

// A name of the colour table, else a literal "#AARRGGBB" (or "#RRGGBB",
// whose alpha is 0 as in the table's own values).
ARGB RichEdit::ColorOf(const std::u16string& name) const {
  if (const ARGB named = GetColor(name.c_str()); named != 0 || name.size() < 2 || name[0] != u'#')
    return named;
  const std::u16string_view digits = std::u16string_view(name).substr(1);
  if ((digits.size() != 6 && digits.size() != 8) ||
      digits.find_first_not_of(u"0123456789abcdefABCDEF") != std::u16string_view::npos)
    return 0;
  return ParseColorValue(name);
}

TextLayoutStyle RichEdit::LayoutStyle() const {
  TextLayoutStyle style;
  style.font = zuruva::GetFont(font_.c_str(), GetDpiScale());
  // Text colours carry no alpha: the text is opaque.
  style.color = ColorOf(text_color_) | 0xFF000000;
  style.wrap = Wraps();
  // A focused edit shows the whole line, scrolled to its caret.
  style.end_ellipsis = end_ellipsis_ && !IsFocused();
  style.password = (style_ & ES_PASSWORD) != 0;
  for (const CharRange& link : Links())
    style.links.emplace_back(link.cp_min, link.cp_max);
  style.align = (style_ & ES_CENTER) ? 1 : (style_ & ES_RIGHT) ? 2 : 0;
  style.show_selection = IsFocused() || (style_ & ES_NOHIDESEL) != 0;
  return style;
}

void RichEdit::Relayout() {
  layout_.Update(store_, LayoutStyle(), ClientRect().width());
  Redraw(false);
  OfferSelection();
}

Rect RichEdit::ClientRect() {
  if (requested_rect_)
    return *requested_rect_;
  Rect rect = GetContentRect();
  if (IsVScrollActive())
    rect.right = std::max(rect.left, rect.right - GetVerticalScrollBar()->GetScaledWidth());
  if (IsHScrollActive())
    rect.bottom = std::max(rect.top, rect.bottom - GetHorizontalScrollBar()->GetScaledHeight());
  return rect;
}

Rect RichEdit::TextRect() {
  Rect rect = ClientRect();
  if (valign_ != 0) {
    const int free = rect.height() - layout_.NaturalSize().cy;
    const int shift = valign_ == 1 ? free / 2 : free;
    rect.top += shift;
    rect.bottom += shift;
  }
  return rect;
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

// The text wraps at the new width; the bars' ranges come from the text's
// natural size (ArrangeContent).
void RichEdit::SetPos(const Rect& rect) {
  requested_rect_.reset();
  Base::SetPos(rect);
  Relayout();
  ScrollCaretIntoView();
}

Size RichEdit::ArrangeContent(const Rect& rect) {
  const Rect client = ClientRect();
  Base::ArrangeContent(client);
  layout_.Update(store_, LayoutStyle(), client.width());
  const Size natural = layout_.NaturalSize();
  // The bars compare this with the view less the padding, so the room the
  // visible bars take counts as content.
  return Size{natural.cx + rect.width() - client.width(), natural.cy + rect.height() - client.height()};
}

// Text and selection.

void RichEdit::SetText(const char16_t* text) {
  if (text == nullptr)
    return;
  // A password edit wipes what it drops, and the copy GetText handed out.
  if (store_.secret()) {
    const bool had_text = store_.length() > 0;
    store_.Wipe();
    explicit_bzero(text_result_.data(), text_result_.capacity() * sizeof(char16_t));
    text_result_.clear();
    Edited(store_.SetText(text) || had_text);
    return;
  }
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

void RichEdit::SetSel(int start, int end) {
  store_.SetSel(start, end);
  Relayout();
  ScrollCaretIntoView();
}

void RichEdit::SetLimitText(int limit) { store_.SetLimit(limit); }

void RichEdit::SetRect(const Rect* rect) {
  if (rect != nullptr)
    SetPos(*rect);
}

void RichEdit::ReplaceSelText(const char* text) {
  if (text == nullptr)
    return;
  Insert(vq::text::from_utf8(text), false);
}

void RichEdit::SetReadOnly(bool on) {
  style_ = SetBits(style_, ES_READONLY, on);
  Redraw(false);
}

void RichEdit::SetPassword(bool on) {
  style_ = SetBits(style_, ES_PASSWORD, on);
  store_.SetSecret(on);
  Relayout();
}

void RichEdit::SetTextColor(const std::u16string& color) {
  if (text_color_ == color)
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
  CharFormat format{true, ColorOf(color) | 0xFF000000, with_effects ? effects : 0};
  store_.SetSelectionFormat(format);
  store_.SetSel(-1, 0);
  store_.SetSelectionFormat(CharFormat{});
  Edited(changed);
}

void RichEdit::AppendColorText(const char16_t* text, const char16_t* color) { AppendRun(text, color, false, 0); }

void RichEdit::AppendStyledText(const char16_t* text, const char16_t* color, int effects) {
  AppendRun(text, color, true, static_cast<uint32_t>(effects) & 0xF);
}

bool RichEdit::OnTextChanged() {
  if (GetWindow() != nullptr)
    GetWindow()->SendNotify(this, EVENT_TEXTCHANGED, 0, 0);
  return true;
}

void RichEdit::Edited(bool changed) {
  const Size before = layout_.NaturalSize();
  Relayout();
  if (!GetPos().empty()) {
    const Rect& p = GetPos();
    const Size content = ArrangeContent(GetContentRect());
    PlaceVScrollBar(p.left, p.top, p.right, p.bottom, content.cy);
    PlaceHScrollBar(p.left, p.top, p.right, p.bottom, content.cx);
  }
  ScrollCaretIntoView();
  if (caret_.on())
    ShowCaret(true);
  if (!changed)
    return;
  if ((GetWidth() == kSizeAuto || GetHeight() == kSizeAuto) && layout_.NaturalSize() != before)
    NeedParentUpdate();
  if (event_mask_ & ENM_REQUESTRESIZE)
    RequestResize();
  if (event_mask_ & ENM_CHANGE)
    OnTxNotify(EN_CHANGE, nullptr);
}

void RichEdit::Insert(std::u16string_view text, bool typing) {
  if (IsReadOnly())
    return;
  Edited(store_.UndoableEdit(typing, [&] { return store_.ReplaceSel(text); }));
}

// Caret.

void RichEdit::ShowCaret(bool show) { caret_.Show(show); }

// Painting.

void RichEdit::Paint(IRender* render, const Rect& rect) {
  if (intersect(rect, GetPos()).empty())
    return;
  ControlBase::Paint(render, rect);
  HDC dc = render->GetDC();
  CairoContext cr = dc != nullptr ? dc->Begin() : nullptr;
  if (cr == nullptr)
    return;
  // The window origin already holds the scroll of the boxes around the edit.
  const Rect text = TextRect();
  const Rect client = ClientRect();
  const Point org = dc->window_org();
  const Point scroll = TextScroll();
  cairo_rectangle(cr.get(), client.left - org.x, client.top - org.y, client.width(), client.height());
  cairo_clip(cr.get());
  layout_.Draw(cr.get(), text.left - org.x - scroll.x, text.top - org.y - scroll.y);
}

void RichEdit::PaintChildren(IRender* render, const Rect& rect) {
  // The input method draws its own composition; a selection shows no caret.
  if (!IsReadOnly() && caret_.on() && IsFocused() && !composing_ && !store_.has_selection()) {
    const Rect caret = CaretRect();
    const ARGB color = caret_color_.empty() ? 0xFF000000 : ColorOf(caret_color_);
    render->DrawLine(Rect{caret.left, caret.top, caret.left, caret.bottom}, 1, color);
  }
  Base::PaintChildren(render, rect);
}

void RichEdit::ReleaseImages() {
  Base::ReleaseImages();
  focused_image_.Release();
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
  render->DrawText(TextRect(), prompt, ColorOf(prompt_color_), font_.c_str(), DT_NOCLIP, GetDpiScale(), 255, false,
                   false);
}

}  // namespace zuruva
