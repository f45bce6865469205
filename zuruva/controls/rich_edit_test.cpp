// The rich edit in a native framework window on the headless desktop,
// driven with keys, typed text and the clipboard like a user.
#include "zuruva/controls/rich_edit.h"

#include <gtest/gtest.h>

#include "platform/window/clipboard.h"
#include "platform/window/input.h"
#include "platform/window/virtual_keys.h"
#include "zuruva/testing/hosted_window.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/window_helpers.h"

namespace zuruva::testing {
namespace {

using namespace vq::win;
using Lines = std::vector<std::string>;

class RichEditTest : public ::testing::Test {
 protected:
  void TearDown() override { CloseAll(); }

  // A window holding one edit named "e" with the attributes, focused.
  RichEdit* Open(const std::u16string& attributes) {
    const std::u16string layout = u"<Window size='300,100'><VBox><RichEdit name='e' height='40' " + attributes +
                                  u"/><Button name='b' height='20'/></VBox></Window>";
    hwnd_ = OpenWindow(layout.c_str(), &sink_);
    ClickControl(hwnd_, u"e");
    sink_.Clear();
    return dynamic_cast<RichEdit*>(WindowOf(hwnd_)->FindControl(u"e"));
  }

  void Chord(uint32_t modifier, uint32_t vk) {
    TestDesktop().key_down(modifier);
    PressKey(vk);
    TestDesktop().key_up(modifier);
    Pump();
  }

  void Type(std::u16string_view text) {
    TestDesktop().type_text(text);
    Pump();
  }

  RecordingSink sink_;
  Hwnd hwnd_{};
};

TEST_F(RichEditTest, TypingEditsTheTextAndReportsEachChange) {
  RichEdit* edit = Open(u"");
  ASSERT_NE(edit, nullptr);
  Type(u"héllo 中文");
  EXPECT_EQ(std::u16string(edit->GetText()), u"héllo 中文");
  EXPECT_EQ(sink_.Lines({EVENT_TEXTCHANGED}).size(), 8u);
  PressKey(VK_BACK);
  PressKey(VK_HOME);
  PressKey(VK_DELETE);
  EXPECT_EQ(std::u16string(edit->GetText()), u"éllo 中");
  PressKey(VK_RIGHT, true);
  PressKey(VK_RIGHT, true);
  Type(u"X");
  EXPECT_EQ(std::u16string(edit->GetText()), u"Xlo 中");
}

TEST_F(RichEditTest, ClipboardKeysCopyCutPasteAndSelectAll) {
  RichEdit* edit = Open(u"text='abc'");
  set_clipboard_text(u"");
  Chord(VK_CONTROL, 'A');
  Chord(VK_CONTROL, 'C');
  EXPECT_EQ(get_clipboard_text(), u"abc");
  PressKey(VK_LEFT, true);  // shrink the selection to "ab"
  Chord(VK_CONTROL, 'X');
  EXPECT_EQ(std::u16string(edit->GetText()), u"c");
  EXPECT_EQ(get_clipboard_text(), u"ab");
  PressKey(VK_END);
  Chord(VK_CONTROL, 'V');
  EXPECT_EQ(std::u16string(edit->GetText()), u"cab");
  // A paste is outside input: NULs end it and the limit bounds it.
  edit->SetLimitText(5);
  set_clipboard_text(std::u16string(u"xyz\0w", 5));
  Chord(VK_CONTROL, 'V');
  EXPECT_EQ(std::u16string(edit->GetText()), u"cabxy");
}

TEST_F(RichEditTest, CopiedLinesEndInALineFeedAndEveryLineEndPastes) {
  const struct {
    const char* name;
    std::u16string clipboard;
  } cases[] = {{"CR LF", u"one\r\ntwo"}, {"LF", u"one\ntwo"}, {"CR", u"one\rtwo"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RichEdit* edit = Open(u"");
    set_clipboard_text(c.clipboard);
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(std::u16string(edit->GetText()), u"one\rtwo") << "one line break";
    Chord(VK_CONTROL, 'A');
    Chord(VK_CONTROL, 'C');
    EXPECT_EQ(get_clipboard_text(), u"one\ntwo");
    CloseAll();
  }
}

// What the desktop's selection (X's PRIMARY) holds follows the selection of
// an edit; a middle click pastes it where it points.
TEST_F(RichEditTest, TheSelectionIsOfferedAndAMiddleClickPastesIt) {
  RichEdit* edit = Open(u"text='one two'");
  clear_primary_selection();
  Chord(VK_CONTROL, 'A');
  EXPECT_EQ(get_primary_selection_text(), u"one two");
  PressKey(VK_END);
  EXPECT_EQ(get_primary_selection_text(), std::nullopt) << "withdrawn with the selection";
  PressKey(VK_LEFT, true);
  PressKey(VK_LEFT, true);
  PressKey(VK_LEFT, true);
  EXPECT_EQ(get_primary_selection_text(), u"two");
  ClickControl(hwnd_, u"b");
  EXPECT_EQ(get_primary_selection_text(), u"two") << "the focus moving away keeps it";
  const Point at = CenterOf(hwnd_, u"e");
  TestDesktop().mouse_move(at);
  TestDesktop().mouse_down(MouseButton::middle, at);
  TestDesktop().mouse_up(MouseButton::middle, at);
  Pump();
  EXPECT_EQ(std::u16string(edit->GetText()), u"one twotwo") << "at the point, past the end of the text";
  EXPECT_EQ(WindowOf(hwnd_)->GetFocusControl(), edit);
  CloseAll();
  EXPECT_EQ(get_primary_selection_text(), std::nullopt) << "an edit that goes withdraws its offer";

  edit = Open(u"password='1' text='secret'");
  Chord(VK_CONTROL, 'A');
  EXPECT_EQ(get_primary_selection_text(), std::nullopt) << "a password is never offered";
}

TEST_F(RichEditTest, NumberEditTakesDigitsOnlyAndRestoresTheClipboard) {
  const struct {
    const char* name;
    std::u16string clipboard;
    std::u16string expected;
  } cases[] = {
      {"mixed text pastes its digits", u"a1b2c3", u"7123"},
      {"text without digits pastes nothing", u"abc", u"7"},
      {"0 and 9 are digits, '/' and ':' beside them are not", u"/0 9:", u"709"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RichEdit* edit = Open(u"number='1'");
    Type(u"x7y");
    set_clipboard_text(c.clipboard);
    PressKey(VK_END);
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(std::u16string(edit->GetText()), c.expected);
    EXPECT_EQ(get_clipboard_text(), c.clipboard);
    CloseAll();
  }
}

TEST_F(RichEditTest, ReturnAndTabFollowTheirFlags) {
  const struct {
    const char* name;
    std::u16string attributes;
    uint32_t modifier;  // 0: none
    std::u16string text;
    Lines events;
  } cases[] = {
      {"return claimed", u"", 0, u"a", {"43 e"}},
      {"shift+return breaks the line", u"", VK_SHIFT, u"a\r", {}},
      {"ctrl+return not claimed by default", u"", VK_CONTROL, u"a\r", {}},
      {"ctrl wanted: plain return inserts", u"returnmsgwantctrl='1'", 0, u"a\r", {}},
      {"ctrl wanted: ctrl+return claimed", u"returnmsgwantctrl='1'", VK_CONTROL, u"a", {"43 e"}},
      {"return message off", u"wantreturnmsg='0'", 0, u"a\r", {}},
      {"one line never breaks", u"multiline='0' wantreturnmsg='0'", 0, u"a", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RichEdit* edit = Open(c.attributes);
    Type(u"a");
    sink_.Clear();
    if (c.modifier != 0)
      Chord(c.modifier, VK_RETURN);
    else
      PressKey(VK_RETURN);
    EXPECT_EQ(std::u16string(edit->GetText()), c.text);
    EXPECT_EQ(sink_.Lines({EVENT_RETURN}), c.events);
    CloseAll();
  }
}

TEST_F(RichEditTest, TabStaysInAWantTabEditOrIsReported) {
  RichEdit* edit = Open(u"");
  PressKey(VK_TAB);
  EXPECT_EQ(std::u16string(edit->GetText()), u"\t");
  EXPECT_EQ(WindowOf(hwnd_)->GetFocusControl(), edit);
  CloseAll();

  edit = Open(u"wanttab='0'");
  Type(u"\t");
  EXPECT_EQ(std::u16string(edit->GetText()), u"");
  EXPECT_EQ(sink_.Lines({EVENT_TAB}), (Lines{"44 e"}));
}

// Tab and Shift+Tab leave a one-line or read-only edit; Ctrl+Tab leaves
// any edit; the Tab that moved the focus is typed nowhere.
TEST_F(RichEditTest, TabKeysThatMoveTheFocusAreNeverTyped) {
  const struct {
    const char* name;
    std::u16string attributes;
    std::vector<uint32_t> modifiers;
    std::u16string text;
    const char16_t* focus;
  } cases[] = {
      {"Tab in a multi-line edit", u"", {}, u"\t", u"e"},
      {"Shift+Tab in a multi-line edit", u"", {VK_SHIFT}, u"\t", u"e"},
      {"Tab in a one-line edit", u"multiline='0'", {}, u"", u"b"},
      {"Shift+Tab in a one-line edit", u"multiline='0'", {VK_SHIFT}, u"", u"b"},
      {"Tab in a read-only edit", u"readonly='1'", {}, u"", u"b"},
      {"Ctrl+Tab in a multi-line edit", u"", {VK_CONTROL}, u"", u"b"},
      {"Ctrl+Shift+Tab in a multi-line edit", u"", {VK_CONTROL, VK_SHIFT}, u"", u"b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RichEdit* edit = Open(c.attributes);
    for (uint32_t vk : c.modifiers)
      TestDesktop().key_down(vk);
    PressKey(VK_TAB);
    for (uint32_t vk : c.modifiers)
      TestDesktop().key_up(vk);
    Pump();
    EXPECT_EQ(std::u16string(edit->GetText()), c.text);
    EXPECT_EQ(WindowOf(hwnd_)->GetFocusControl(), WindowOf(hwnd_)->FindControl(c.focus));
    if (WindowOf(hwnd_)->GetFocusControl() != edit && !edit->IsReadOnly()) {
      PressKey(VK_TAB);
      EXPECT_EQ(WindowOf(hwnd_)->GetFocusControl(), edit) << "Tab from the button comes back";
      EXPECT_EQ(std::u16string(edit->GetText()), u"") << "and types nothing there";
    }
    CloseAll();
  }
}

// Typing is one step until the caret moves away; a paste, a cut or a
// deletion is a step of its own; a text set by the program forgets them.
TEST_F(RichEditTest, CtrlZUndoesTheUsersEditsAndCtrlYRedoesThem) {
  RichEdit* edit = Open(u"");
  Type(u"hello");
  set_clipboard_text(u" world");
  Chord(VK_CONTROL, 'V');
  PressKey(VK_BACK);
  EXPECT_EQ(std::u16string(edit->GetText()), u"hello worl");
  const struct {
    uint32_t key;
    std::u16string text;
  } steps[] = {
      {'Z', u"hello world"}, {'Z', u"hello"}, {'Z', u""}, {'Z', u""}, {'Y', u"hello"}, {'Y', u"hello world"},
  };
  for (const auto& step : steps) {
    Chord(VK_CONTROL, step.key);
    EXPECT_EQ(std::u16string(edit->GetText()), step.text);
  }
  Type(u"!");
  Chord(VK_CONTROL, 'Y');
  EXPECT_EQ(std::u16string(edit->GetText()), u"hello world!") << "a new edit drops what could be redone";

  edit->SetText(u"set");
  Chord(VK_CONTROL, 'Z');
  EXPECT_EQ(std::u16string(edit->GetText()), u"set");
  edit->SetReadOnly(true);
  edit->ReplaceSelText("x");
  EXPECT_EQ(std::u16string(edit->GetText()), u"set");
}

TEST_F(RichEditTest, LimitZeroOrBelowMeansTheDefault) {
  RichEdit* edit = Open(u"limittext='3'");
  Type(u"abcdef");
  EXPECT_EQ(std::u16string(edit->GetText()), u"abc");
  for (int limit : {0, -5}) {
    edit->SetLimitText(limit);
    EXPECT_EQ(edit->store().limit(), 32767);
  }
}

TEST_F(RichEditTest, AlignWordsApplyInOrder) {
  const struct {
    const char* name;
    const char16_t* value;
    uint32_t horizontal;
    int vertical;
  } cases[] = {
      {"right after hcenter", u"hcenter,right", ES_RIGHT, 0},
      {"top and bottom give bottom", u"top,bottom", 0, 2},
      {"vcenter and left", u"vcenter,left", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RichEdit edit;
    edit.SetAttribute(u"align", c.value);
    EXPECT_EQ(edit.style() & (ES_CENTER | ES_RIGHT), c.horizontal);
    EXPECT_EQ(edit.vertical_align(), c.vertical);
  }
}

TEST_F(RichEditTest, ColouredRunsNeedRichMode) {
  RichEdit plain;
  plain.AppendColorText(u"x", u"color_accent");
  EXPECT_EQ(plain.GetTextString(), u"");
  RichEdit rich;
  rich.SetAttribute(u"rich", u"1");
  rich.AppendColorText(u"red", u"color_accent");
  rich.AppendStyledText(u"bold", u"color_text", kEffectBold);
  rich.SetText(nullptr);
  EXPECT_EQ(rich.GetTextString(), u"redbold");
  EXPECT_TRUE(rich.store().FormatAt(0).has_color);
  EXPECT_EQ(rich.store().FormatAt(3).effects, kEffectBold);
  EXPECT_EQ(rich.store().caret(), 7);
  EXPECT_FALSE(rich.store().has_selection());
}

}  // namespace
}  // namespace zuruva::testing

namespace zuruva::testing {
namespace {

// Pixels that are dark grey (the prompt's "color_text") or lean to blue
// (the text's "color_accent").
struct Tint {
  int grey = 0;
  int blue = 0;
};

Tint TintOf(HostedWindow& host, const Rect& area) {
  Tint tint;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const ARGB c = host.At(x, y);
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      tint.grey += r < 0x90 && r == g && g == b;
      tint.blue += b > r + 60;
    }
  }
  return tint;
}

TEST(RichEditPaintTest, TextAndPromptAreDrawnInTheirColours) {
  const struct {
    const char* name;
    const char16_t* attributes;
    bool blue_text;
    bool grey_prompt;
  } cases[] = {
      {"text in the normal colour", u"text='MMMM'", true, false},
      {"prompt while empty", u"prompttext='MMMM' promptcolor='color_text'", false, true},
      {"no prompt without its colour", u"prompttext='MMMM'", false, false},
      {"no prompt once there is text", u"text='MMMM' prompttext='MMMM' promptcolor='color_text'", true, false},
      {"no prompt when read-only", u"readonly='1' prompttext='MMMM' promptcolor='color_text'", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostedWindow host;
    std::u16string xml =
        u"<VBox bkcolor='color_bk'><RichEdit name='e' width='200' height='30' "
        u"normaltextcolor='color_accent' ";
    xml += c.attributes;
    xml += u"/></VBox>";
    host.Build(xml.c_str());
    const Tint tint = TintOf(host, Rect{0, 0, 200, 30});
    EXPECT_EQ(tint.blue > 10, c.blue_text);
    EXPECT_EQ(tint.grey > 10, c.grey_prompt);
  }
}

TEST(RichEditLayoutTest, AutoHeightIsTheWrappedTextsHeight) {
  const auto height_at = [](const char16_t* width) {
    HostedWindow host;
    std::u16string xml = u"<VBox><RichEdit name='e' height='auto' padding='0,3,0,5' width='";
    xml += width;
    xml += u"' text='many words that wrap around'/></VBox>";
    host.Build(xml.c_str());
    RichEdit* edit = host.FindAs<RichEdit>(u"e");
    const Rect caret = edit->CaretRect();
    return std::pair<int, int>{edit->GetPos().height(), caret.bottom - edit->GetPos().top};
  };
  const auto [wide, wide_caret] = height_at(u"400");
  const auto [narrow, narrow_caret] = height_at(u"60");
  EXPECT_GT(wide, 8);
  EXPECT_GE(narrow, 3 * (wide - 8) + 8) << "three or more lines plus the padding";
  EXPECT_EQ(narrow_caret, narrow - 5) << "the caret ends on the last wrapped line";
  EXPECT_EQ(wide_caret, wide - 5);
}

}  // namespace
}  // namespace zuruva::testing
