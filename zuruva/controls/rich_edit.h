// RichEdit (layout tag "RichEdit"): the text input of the framework, a
// scrollable box whose text lives in a TextStore laid out by a TextLayout.
// It takes typing, Backspace/Delete, caret keys with Shift, Ctrl+A/C/X/V
// through the platform clipboard, Ctrl+Z/Y and mouse selection; a "number"
// edit takes digits only (typed or pasted: a paste puts the digits alone on
// the clipboard for the paste and the previous text back afterwards). It
// sends 42 when the text changes, 43 for Return (Ctrl+Return with
// "returnmsgwantctrl") without inserting it, and 44 for a Tab character
// while "wanttab" is off. An empty edit shows its prompt in "promptcolor".
// The bars' ranges come from the text and the view follows the caret,
// which is the input method's spot. The caret blinks at 500 ms on the
// framework's timer. UI thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zuruva/controls/caret_blink.h"
#include "zuruva/controls/list_templates.h"
#include "zuruva/controls/rich_edit_messages.h"
#include "zuruva/controls/scrollable_box_base.h"
#include "zuruva/controls/text_layout.h"
#include "zuruva/controls/text_store.h"

namespace zuruva {

// Edit style bits.
inline constexpr uint32_t ES_CENTER = 0x1;
inline constexpr uint32_t ES_RIGHT = 0x2;
inline constexpr uint32_t ES_MULTILINE = 0x4;
inline constexpr uint32_t ES_PASSWORD = 0x20;
inline constexpr uint32_t ES_AUTOVSCROLL = 0x40;
inline constexpr uint32_t ES_AUTOHSCROLL = 0x80;
inline constexpr uint32_t ES_NOHIDESEL = 0x100;
inline constexpr uint32_t ES_READONLY = 0x800;
inline constexpr uint32_t ES_NUMBER = 0x2000;  // also ES_DISABLENOSCROLL
inline constexpr uint32_t WS_HSCROLL_STYLE = 0x100000;
inline constexpr uint32_t WS_VSCROLL_STYLE = 0x200000;

inline constexpr int EVENT_TEXTCHANGED = 42;

class RichEdit final : public ScrollBoxT<RichEdit, IRichEdit, ScrollableBoxBase> {
  using Base = ScrollBoxT<RichEdit, IRichEdit, ScrollableBoxBase>;

 public:
  using ControlBase::GetDpiScale;
  using ControlBase::GetParent;
  using ControlBase::GetPos;
  using ControlBase::GetScrollOffset;
  using ControlBase::IsEnabled;
  using ControlBase::IsFocused;
  using ControlBase::Redraw;

  RichEdit();
  // Gives up the desktop's selection while it offers its own.
  ~RichEdit() override;

  bool SetAttribute(std::u16string_view name, const char16_t* value) override;
  // A read-only text is passed over by Tab like a label.
  bool CanFocus() const override { return IsEnabled() && !IsReadOnly(); }
  void SetEnabled(bool enabled) override;
  Size EstimateSize(Size available) override;
  void SetPos(const Rect& rect) override;
  void DoEvent(_Msg2* msg) override;
  void Paint(IRender* render, const Rect& rect) override;
  void PaintChildren(IRender* render, const Rect& rect) override;
  void PaintStateImages(IRender* render) override;
  void ReleaseImages() override;

  // The public operations.
  void SetText(const char16_t* text) override;
  const char16_t* GetText() override;
  int SelectAll() override;
  void SetSel(int start, int end) override;
  void ShowCaret(bool show) override;
  void SetPromptText(const char16_t* text) override;
  void SetPromptTextId(const char16_t* id) override;
  void SetPromptColor(const char16_t* color) override;
  void AppendColorText(const char16_t* text, const char16_t* color) override;
  void AppendStyledText(const char16_t* text, const char16_t* color, int effects) override;
  bool IsPassword() override { return (style_ & ES_PASSWORD) != 0; }
  void SetPassword(bool on) override;
  void SetLimitText(int limit) override;
  void ReplaceSelText(const char* text) override;
  void DrawTo(Dc* dc, const Rect* update) override;
  void SetRect(const Rect* rect) override;
  void SetReadOnly(bool on) override;
  void SetTextColor(const std::u16string& color) override;
  int32_t TxSendMessage(uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam,
                        vq::win::LResult* result) override;
  void OnTxNotify(uint32_t code, void* data) override;
  bool OnTextChanged() override;

  // The bars scroll the text: their ranges are the text's natural size
  // beyond the view, so the box's own page and line scrolling serve.
  Size ArrangeContent(const Rect& rect) override;

  bool WantsTab() const { return want_tab_; }
  bool IsReadOnly() const { return (style_ & ES_READONLY) != 0; }
  // Multi-line without a sideways bar or "autohscroll": lines wrap at the
  // width and the text never scrolls sideways.
  bool Wraps() const { return (style_ & ES_MULTILINE) != 0 && (style_ & (ES_AUTOHSCROLL | WS_HSCROLL_STYLE)) == 0; }
  std::u16string GetTextString() const { return store_.text(); }
  const TextStore& store() const { return store_; }
  uint32_t style() const { return style_; }
  int vertical_align() const { return valign_; }
  bool caret_on() const { return caret_.on(); }
  // The laid-out text's width and height; a line cut by "endellipsis" is
  // as wide as its part and the ellipsis.
  Size TextSize() const { return layout_.NaturalSize(); }
  // The caret line as drawn, in layout coordinates (x, top, x + 1, bottom).
  Rect CaretRect();
  // ClientRect moved for the vertical alignment; before scrolling.
  Rect TextRect();
  // Where the text is laid out before the vertical alignment: the content
  // rectangle less the visible bars, or what a resize request asked for.
  Rect ClientRect();
  // The text's scroll: a bar's position where a bar shows, else the
  // edit's own (a one-line edit scrolls sideways without a bar).
  Point TextScroll();
  uint32_t event_mask() const { return event_mask_; }
  bool composing() const { return composing_; }

 private:
  void OnKeyDown(_Msg2* msg);
  void OnChar(char16_t c);
  void OnButtonDown(_Msg2* msg, bool extend);
  bool MoveCaretByKey(uint16_t key, bool extend, bool ctrl);
  void Copy();
  void Paste();
  // The selected text goes to the desktop's selection (X's PRIMARY) while
  // there is one, and is withdrawn when it goes.
  void OfferSelection();
  void WithdrawSelection();
  // A middle click: the desktop's selected text goes in at the point.
  void PasteSelectionAt(_Msg2* msg);
  // Replaces the selection as the user's edit (undoable).
  void Insert(std::u16string_view text, bool typing);
  void Edited(bool changed);
  void AppendRun(const char16_t* text, const char16_t* color, bool with_effects, uint32_t effects);
  void ApplyAlign(std::u16string_view value);
  void Relayout();
  TextLayoutStyle LayoutStyle() const;
  // The view follows the caret; reports the caret to the input method.
  void ScrollCaretIntoView();
  void ReportImeSpot();
  void OnSetCursor(_Msg2* msg);
  void OnTextButtonUp(_Msg2* msg);
  void SelectWordAtCaret();
  void RequestResize();
  bool SendLinkNotify(int32_t index);
  std::vector<CharRange> Links() const;
  // Nothing for a message the text engine does not know.
  std::optional<vq::win::LResult> HandleTextMessage(uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam);
  void NotifyWindow(uint32_t code, void* data);
  ARGB ColorOf(const std::u16string& name) const;

  TextStore store_;
  TextLayout layout_;
  uint32_t style_ = ES_MULTILINE;
  int valign_ = 0;
  bool want_tab_ = true;
  bool want_return_msg_ = true;
  bool return_msg_want_ctrl_ = false;
  bool rich_ = false;
  bool end_ellipsis_ = false;  // "endellipsis": a line too long ends in "…"
  bool number_ = false;
  bool prompt_mode_ = false;
  bool return_claimed_ = false;
  bool dragging_ = false;
  bool composing_ = false;
  char16_t pending_high_ = 0;  // a typed high surrogate waiting for its pair
  bool detect_links_ = false;
  // The range whose text this edit offers as the desktop's selection.
  std::optional<std::pair<int32_t, int32_t>> offered_;
  uint32_t event_mask_ = ENM_CHANGE;
  // Set by a resize request; the next placement drops it.
  std::optional<Rect> requested_rect_;
  Point own_scroll_;
  std::u16string font_;
  std::u16string text_color_;
  std::u16string normal_text_color_;
  std::u16string disabled_text_color_;
  std::u16string prompt_color_;
  std::u16string caret_color_;
  std::u16string prompt_text_;
  std::u16string prompt_text_id_;
  std::u16string text_result_;
  CaretBlink caret_{[this] { Redraw(false); }};
  ImageAttribute focused_image_;
};

}  // namespace zuruva
