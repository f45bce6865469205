// RichEdit (layout tag "RichEdit"): the text input of the framework, a
// scrollable box whose text lives in a TextStore laid out by a TextLayout.
// It takes typing, Backspace/Delete, caret keys with Shift, Ctrl+A/C/X/V
// through the platform clipboard and mouse selection; a "number" edit
// takes digits only (typed or pasted: a paste puts the digits alone on the
// clipboard for the paste and the previous text back afterwards). It sends
// 42 when the text changes, 43 for Return (Ctrl+Return with
// "returnmsgwantctrl") without inserting it, and 44 for a Tab character
// while "wanttab" is off. An empty edit shows its prompt in "promptcolor".
// The caret blinks at 500 ms on the framework's timer. UI thread only.
#pragma once

#include <string>

#include "zuruva/controls/list_templates.h"
#include "zuruva/controls/text_layout.h"
#include "zuruva/controls/text_store.h"
#include "zuruva/core/scrollable_box_base.h"

namespace zuruva {

// Edit style bits.
inline constexpr uint32_t ES_CENTER = 0x1;
inline constexpr uint32_t ES_RIGHT = 0x2;
inline constexpr uint32_t ES_MULTILINE = 0x4;
inline constexpr uint32_t ES_PASSWORD = 0x20;
inline constexpr uint32_t ES_AUTOHSCROLL = 0x80;
inline constexpr uint32_t ES_READONLY = 0x800;
inline constexpr uint32_t ES_NUMBER = 0x2000;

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

  bool SetAttribute(std::u16string_view name, const char16_t* value) override;
  bool CanFocus() const override { return IsEnabled(); }
  void SetEnabled(bool enabled) override;
  Size EstimateSize(Size available) override;
  void SetPos(const Rect& rect) override;
  void DoEvent(_Msg2* msg) override;
  void Paint(IRender* render, const Rect& rect) override;
  void PaintChildren(IRender* render, const Rect& rect) override;
  void PaintStateImages(IRender* render) override;

  // The public operations.
  void SetText(const char16_t* text);
  const char16_t* GetText();
  int SelectAll();
  void ShowCaret(bool show);
  void SetPromptText(const char16_t* text);
  void SetPromptTextId(const char16_t* id);
  void SetPromptColor(const char16_t* color);
  void AppendColorText(const char16_t* text, const char16_t* color);
  void AppendStyledText(const char16_t* text, const char16_t* color, uint32_t effects);
  bool IsPassword() const { return (style_ & ES_PASSWORD) != 0; }
  void SetPassword(bool on);
  void SetLimitText(int limit);
  void SetReadOnly(bool on);
  bool IsReadOnly() const { return (style_ & ES_READONLY) != 0; }
  void SetTextColor(const char16_t* color);
  bool OnTextChanged();

  bool WantsTab() const { return want_tab_; }
  std::u16string GetTextString() const { return store_.text(); }
  const TextStore& store() const { return store_; }
  uint32_t style() const { return style_; }
  int vertical_align() const { return valign_; }
  bool caret_on() const { return caret_on_; }
  // The caret line in layout coordinates (x, top, x + 1, bottom).
  Rect CaretRect();
  // Where the text is drawn: the position less the padding, moved for the
  // vertical alignment.
  Rect TextRect();

 private:
  void OnKeyDown(_Msg2* msg);
  void OnChar(char16_t c);
  void OnButtonDown(_Msg2* msg, bool extend);
  bool MoveCaretByKey(uint16_t key, bool extend, bool ctrl);
  void Copy();
  void Paste();
  void Insert(std::u16string_view text);
  void Edited(bool changed);
  void AppendRun(const char16_t* text, const char16_t* color, bool with_effects, uint32_t effects);
  void ApplyAlign(std::u16string_view value);
  void Relayout();
  TextLayoutStyle LayoutStyle() const;
  void OnCaretTimer();

  TextStore store_;
  TextLayout layout_;
  uint32_t style_ = ES_MULTILINE;
  int valign_ = 0;
  bool want_tab_ = true;
  bool want_return_msg_ = true;
  bool return_msg_want_ctrl_ = false;
  bool rich_ = false;
  bool number_ = false;
  bool prompt_mode_ = false;
  bool caret_on_ = false;
  bool return_claimed_ = false;
  bool dragging_ = false;
  std::u16string font_;
  std::u16string text_color_;
  std::u16string normal_text_color_;
  std::u16string disabled_text_color_;
  std::u16string prompt_color_;
  std::u16string caret_color_;
  std::u16string prompt_text_;
  std::u16string prompt_text_id_;
  std::u16string text_result_;
  WeakBase caret_timer_;
  ImageAttribute focused_image_;
};

}  // namespace zuruva
