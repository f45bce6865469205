// ControlBase: its layout attributes, attribute lists, themes and the
// setters of its look.
#include <array>

#include "platform/text/split.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/skin_errors.h"
#include "zuruva/core/text_utils.h"

namespace zuruva {
namespace {

// A theme may name other themes; a damaged global.xml must not make that
// endless.
constexpr int kMaxThemeNesting = 8;

// "stretch", "auto" or a number.
int ReadSizeRule(std::u16string_view name, const char16_t* value) {
  const std::u16string_view v(value);
  if (v == u"stretch")
    return kSizeStretch;
  if (v == u"auto")
    return kSizeAuto;
  return ReadGeometryValue(name, value);
}

bool ReadBool(std::u16string_view name, const char16_t* value) { return ReadIntValue(name, value) != 0; }

// The index of `value` in `names`, or -1.
template <size_t N>
int IndexOf(const std::array<std::u16string_view, N>& names, const char16_t* value) {
  for (size_t i = 0; i < N; ++i) {
    if (names[i] == value)
      return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

bool ControlBase::SetAttribute(std::u16string_view name, const char16_t* value) {
  if (value == nullptr)
    return false;
  if (name == u"theme") {
    ApplyTheme(value);
    return true;
  }
  return SetSizeAttribute(name, value) || SetLookAttribute(name, value) || SetFlagAttribute(name, value);
}

bool ControlBase::SetSizeAttribute(std::u16string_view name, const char16_t* value) {
  static constexpr std::array<std::u16string_view, 3> kHAligns = {u"left", u"center", u"right"};
  static constexpr std::array<std::u16string_view, 3> kVAligns = {u"top", u"center", u"bottom"};
  if (name == u"halign") {
    if (const int a = IndexOf(kHAligns, value); a >= 0)
      halign_ = a;
  } else if (name == u"valign") {
    if (const int a = IndexOf(kVAligns, value); a >= 0)
      valign_ = a;
  } else if (name == u"margin") {
    SetMargin(ReadRectValue(name, value));
  } else if (name == u"width") {
    SetWidth(ReadSizeRule(name, value), true);
  } else if (name == u"height") {
    SetHeight(ReadSizeRule(name, value), true);
  } else if (name == u"maxwidth") {
    SetMaxWidth(ReadSizeRule(name, value));
  } else if (name == u"maxheight") {
    SetMaxHeight(ReadSizeRule(name, value));
  } else if (name == u"minwidth") {
    SetMinWidth(ReadGeometryValue(name, value));
  } else if (name == u"minheight") {
    SetMinHeight(ReadGeometryValue(name, value));
  } else if (name == u"float") {
    SetFloat(ReadIntValue(name, value));
  } else if (name == u"renderoffset") {
    Size scaled = ReadSizeValue(name, value);
    DpiScaleSize(scaled, true);
    render_offset_ = Point{scaled.cx, scaled.cy};
    RedrawIfVisible();
  } else {
    return false;
  }
  return true;
}

bool ControlBase::SetLookAttribute(std::u16string_view name, const char16_t* value) {
  if (name == u"bkcolor") {
    SetBkColor(value);
  } else if (name == u"bordersize") {
    SetBorderSize(ReadGeometryValue(name, value));
  } else if (name == u"borderdashstyle") {
    if (ToLower(border_dash_.text) != ToLower(value)) {
      border_dash_ = ParseDashStyle(value);
      RedrawIfVisible();
    }
  } else if (name == u"borderround") {
    SetBorderRound(ReadRectValue(name, value));
  } else if (name == u"bordercolor") {
    SetBorderColor(value);
  } else if (name == u"bkimage") {
    SetBkImage(value);
  } else if (const int s = StateOfAttribute(name, u"", u"color"); s >= 0) {
    SetStateColor(s, value);
  } else if (const int b = StateOfAttribute(name, u"", u"bordercolor"); b >= 0) {
    SetStateBorderColor(b, value);
  } else if (const int i = StateOfAttribute(name, u"", u"image"); i >= 0) {
    SetStateImage(i, value);
  } else if (const int f = StateOfAttribute(name, u"fore", u"image"); f >= 0) {
    SetForeStateImage(f, value);
  } else if (name == u"alpha") {
    SetAlpha(ReadIntValue(name, value));
  } else if (name == u"state") {
    SetState(ReadIntValue(name, value));
  } else {
    return false;
  }
  return true;
}

bool ControlBase::SetFlagAttribute(std::u16string_view name, const char16_t* value) {
  static constexpr std::array<std::u16string_view, 8> kCursors = {u"arrow",    u"hand",   u"ibeam",  u"sizenwse",
                                                                  u"sizenesw", u"sizewe", u"sizens", u"sizeall"};
  if (name == u"cursortype") {
    if (const int c = IndexOf(kCursors, value); c >= 0)
      cursor_type_ = c;
  } else if (name == u"name") {
    SetName(value);
  } else if (name == u"tooltiptext") {
    SetToolTipText(value);
  } else if (name == u"tooltiptextid") {
    SetToolTipTextId(value);
  } else if (name == u"dataid") {
    SetDataId(value);
  } else if (name == u"enabled") {
    SetEnabled(ReadBool(name, value));
  } else if (name == u"mouse") {
    SetMouseEnabled(ReadBool(name, value));
  } else if (name == u"keyboard") {
    SetKeyboardEnabled(ReadBool(name, value));
  } else if (name == u"visible") {
    SetVisible(ReadBool(name, value));
  } else if (name == u"fadevisible") {
    SetFadeVisible(ReadBool(name, value));
  } else if (name == u"cache") {
    cache_ = ReadIntValue(name, value);
  } else if (name == u"nofocus") {
    no_focus_ = true;  // the value is not read: "0" asks for no focus too
  } else if (name == u"receivepointer") {
    receive_pointer_ = ReadBool(name, value);
  } else {
    return false;
  }
  return true;
}

void ControlBase::ApplyAttributeList(const char16_t* list) {
  if (list == nullptr)
    return;
  const std::u16string text(list);
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t equals = text.find(u'=', pos);
    if (equals == std::u16string::npos || equals + 1 >= text.size() || text[equals + 1] != u'"')
      return;
    const size_t close = text.find(u'"', equals + 2);
    if (close == std::u16string::npos)
      return;
    const std::u16string name = text.substr(pos, equals - pos);
    const std::u16string value = text.substr(equals + 2, close - equals - 2);
    SetAttribute(name, value.c_str());
    // Pairs are separated by exactly one blank; anything else ends the list.
    if (close + 2 >= text.size() || text[close + 1] != u' ')
      return;
    pos = close + 2;
  }
}

int ControlBase::ApplyTheme(const char16_t* themes) {
  static int nesting = 0;
  if (themes == nullptr)
    return -1;
  if (nesting >= kMaxThemeNesting) {
    ReportSkinError(u"themes name each other too deeply; \"" + std::u16string(themes) + u"\" is not applied");
    return -1;
  }
  ++nesting;
  for (const std::u16string_view theme : vq::text::split(themes, u" ", vq::text::EmptyPieces::drop)) {
    const std::u16string list = GetTheme(std::u16string(theme).c_str());
    if (!list.empty())
      ApplyAttributeList(list.c_str());
  }
  --nesting;
  return 0;
}

// Setters of the look.

void ControlBase::SetState(int state) {
  state_ = state;
  RedrawIfVisible();
}

void ControlBase::SetAlpha(int alpha) {
  alpha_ = alpha;
  RedrawIfVisible();
}

void ControlBase::SetBkColor(const char16_t* text) {
  if (text == nullptr || bk_color_.text == text)
    return;
  bk_color_ = ParseColorInfo(text);
  RedrawIfVisible();
}

void ControlBase::SetBkImage(const char16_t* text) {
  StopAnimation(-1);
  bk_image_.Set(text);
  RelayoutOrRedraw();
}

int ControlBase::SetColorEntry(StateColors& colors, int state, const char16_t* text) {
  if (text == nullptr)
    return -1;
  ColorInfo& entry = colors[state];
  if (entry.text != text) {
    entry = ParseColorInfo(text);
    RedrawIfVisible();
  }
  return 0;
}

int ControlBase::SetStateColor(int state, const char16_t* text) { return SetColorEntry(state_colors_, state, text); }

int ControlBase::SetStateBorderColor(int state, const char16_t* text) {
  return SetColorEntry(state_border_colors_, state, text);
}

namespace {

const std::u16string& EntryText(const StateColors& colors, int state) {
  static const std::u16string kNone;
  const ColorInfo* entry = colors.Find(state);
  return entry != nullptr ? entry->text : kNone;
}

const std::u16string& EntryText(ImageSet& images, int kind, int state) {
  static const std::u16string kNone;
  const ImageAttribute* image = images.GetKind(kind).Find(state);
  return image != nullptr ? image->text : kNone;
}

}  // namespace

const std::u16string& ControlBase::GetStateColor(int state) const { return EntryText(state_colors_, state); }

const std::u16string& ControlBase::GetStateBorderColor(int state) const {
  return EntryText(state_border_colors_, state);
}

void ControlBase::SetStateImage(int state, const char16_t* text) {
  images_.Set(kImageStatus, state, text);
  RelayoutOrRedraw();
}

void ControlBase::SetForeStateImage(int state, const char16_t* text) {
  images_.Set(kImageFore, state, text);
  RedrawIfVisible();
}

const std::u16string& ControlBase::GetStateImage(int state) { return EntryText(images_, kImageStatus, state); }
const std::u16string& ControlBase::GetForeStateImage(int state) { return EntryText(images_, kImageFore, state); }

void ControlBase::SetBorderColor(const char16_t* text) {
  if (text == nullptr || border_color_ == text)
    return;
  border_color_ = text;
  RedrawIfVisible();
}

void ControlBase::SetBorderSize(int size) {
  if (size == border_size_)
    return;
  border_size_ = size;
  RedrawIfVisible();
}

void ControlBase::SetBorderRound(const Rect& round) {
  border_round_ = round;
  RedrawIfVisible();
}

void ControlBase::ReleaseImages() {
  images_.ReleaseAll();
  bk_image_.Release();
}

bool ControlBase::HasHotState() {
  const ColorInfo* hot_border = state_border_colors_.Find(kStateHot);
  return state_colors_.HasHot() || images_.HasHot() || (hot_border != nullptr && !hot_border->text.empty());
}

}  // namespace zuruva
