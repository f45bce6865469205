// What the rich edit shows of its text in a native window on the headless
// desktop: scrolling that follows the caret, the bars' ranges, the wheel,
// the input method's spot and the cursor shapes.
#include <gtest/gtest.h>

#include <functional>

#include "platform/window/cursors.h"
#include "platform/window/headless_compositor.h"
#include "platform/window/input.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "zuruva/controls/hot_key.h"
#include "zuruva/controls/rich_edit.h"
#include "zuruva/controls/scroll_bar.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/window_helpers.h"

namespace zuruva::testing {
namespace {

using namespace vq::win;

class RichEditViewTest : public ::testing::Test {
 protected:
  void TearDown() override { CloseAll(); }

  // A window holding the edit "e" (120 x 40 at 10, 10 of the client area)
  // with the attributes, focused by a click.
  RichEdit* Open(const std::u16string& attributes) {
    const std::u16string layout =
        u"<Window size='300,100'><VBox padding='10,10,10,10'><RichEdit name='e' "
        u"width='120' height='40' padding='0,0,0,8' " +
        attributes + u"/></VBox></Window>";
    hwnd_ = OpenWindow(layout.c_str(), &sink_);
    ClickControl(hwnd_, u"e");
    return dynamic_cast<RichEdit*>(WindowOf(hwnd_)->FindControl(u"e"));
  }
  static void Chord(uint32_t modifier, uint32_t vk) {
    TestDesktop().key_down(modifier);
    PressKey(vk);
    TestDesktop().key_up(modifier);
    Pump();
  }
  static void Type(std::u16string_view text) {
    TestDesktop().type_text(text);
    Pump();
  }
  static bool Inside(const Rect& inner, const Rect& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
  }
  Point Screen(Point client) const {
    client_to_screen(hwnd_, &client);
    return client;
  }

  RecordingSink sink_;
  Hwnd hwnd_{};
};

TEST_F(RichEditViewTest, TheCaretStaysInViewWhateverWayTheTextGrows) {
  const struct {
    const char* name;
    std::u16string attributes;
    std::u16string typed;
    bool sideways;
  } cases[] = {
      {"one line scrolls sideways without a bar", u"multiline='0'", u"a rather long line that does not fit", true},
      {"lines scroll down with the bar", u"vscrollbar='1'", u"1\r2\r3\r4\r5\r6\r7", false},
      {"lines scroll down without a bar", u"", u"1\r2\r3\r4\r5\r6\r7", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RichEdit* edit = Open(c.attributes + u" wantreturnmsg='0'");
    ASSERT_NE(edit, nullptr);
    Type(c.typed);
    EXPECT_TRUE(Inside(edit->CaretRect(), edit->ClientRect()));
    const Point scrolled = edit->TextScroll();
    EXPECT_GT(c.sideways ? scrolled.x : scrolled.y, 0);
    EXPECT_EQ(c.sideways ? scrolled.y : scrolled.x, 0);
    // Back at the start the view is too.
    TestDesktop().key_down(VK_CONTROL);
    PressKey(VK_HOME);
    TestDesktop().key_up(VK_CONTROL);
    EXPECT_EQ(edit->TextScroll(), (Point{0, 0}));
    EXPECT_TRUE(Inside(edit->CaretRect(), edit->ClientRect()));
    CloseAll();
  }
}

// Tabs do not break: a wrapping edit cuts such a line at the right
// instead of scrolling every line out at the left.
TEST_F(RichEditViewTest, AWrappingEditNeverScrollsSideways) {
  RichEdit* edit = Open(u"wantreturnmsg='0'");
  ASSERT_NE(edit, nullptr);
  Type(u"words\t\t\t\t\t\t\t\t\t\t\t\t\t\tafter\rnext");
  EXPECT_EQ(edit->TextScroll().x, 0);
  PressKey(VK_UP);
  PressKey(VK_END);
  EXPECT_EQ(edit->TextScroll().x, 0) << "not even for the caret at the end of the long line";
  const Rect caret = edit->CaretRect();
  EXPECT_TRUE(caret.top >= edit->ClientRect().top && caret.bottom <= edit->ClientRect().bottom)
      << "the caret's line is in view";
}

TEST_F(RichEditViewTest, TheVerticalBarFollowsTheTextsHeight) {
  RichEdit* edit = Open(u"vscrollbar='1' wantreturnmsg='0'");
  ScrollBar* bar = edit->GetVerticalScrollBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetScrollRange(), 0) << "hidden while the text fits";
  const Rect wide = edit->ClientRect();
  Type(u"1\r2\r3\r4\r5\r6");
  EXPECT_GT(bar->GetScrollRange(), 0);
  EXPECT_EQ(bar->GetScrollPos(), bar->GetScrollRange()) << "at the caret on the last line";
  EXPECT_LT(edit->ClientRect().right, wide.right) << "the text makes room for the bar";
  EXPECT_EQ(edit->TextScroll().y, bar->GetScrollPos());

  Chord(VK_CONTROL, 'A');
  PressKey(VK_DELETE);
  EXPECT_EQ(bar->GetScrollRange(), 0) << "hidden again once the text fits";
  EXPECT_EQ(edit->ClientRect(), wide);
}

TEST_F(RichEditViewTest, TheWheelScrollsUnlessCtrlIsDown) {
  RichEdit* edit = Open(u"vscrollbar='1' wantreturnmsg='0'");
  Type(u"1\r2\r3\r4\r5\r6\r7\r8");
  TestDesktop().key_down(VK_CONTROL);
  PressKey(VK_HOME);
  const Point middle = CenterOf(hwnd_, u"e");
  TestDesktop().wheel(middle, -120);
  Pump();
  EXPECT_EQ(edit->TextScroll().y, 0) << "Ctrl+wheel is not a scroll";
  TestDesktop().key_up(VK_CONTROL);
  TestDesktop().wheel(middle, -120);
  Pump();
  EXPECT_GT(edit->TextScroll().y, 0);
}

TEST_F(RichEditViewTest, TheInputMethodSpotFollowsTheCaret) {
  RichEdit* edit = Open(u"");
  const auto spot = [&] { return TestDesktop().ime_spot(hwnd_); };
  ASSERT_TRUE(spot().has_value()) << "reported when the edit takes the focus";
  const Point before = *spot();
  Type(u"abc");
  ASSERT_TRUE(spot().has_value());
  EXPECT_GT(spot()->x, before.x);
  EXPECT_EQ(spot()->x, edit->CaretRect().left);
  EXPECT_EQ(spot()->y, edit->CaretRect().top);

  // While a composition runs the input method draws it, not the caret.
  send_message(hwnd_, WM_IME_STARTCOMPOSITION, 0, 0);
  EXPECT_TRUE(edit->composing());
  send_message(hwnd_, WM_IME_ENDCOMPOSITION, 0, 0);
  EXPECT_FALSE(edit->composing());
}

TEST_F(RichEditViewTest, TheCursorIsAnIBeamOverTheTextAndAHandOverALink) {
  RichEdit* edit = Open(u"multiline='0' text='see www.example.com'");
  edit->TxSendMessage(EM_AUTOURLDETECT, 1, 0, nullptr);
  CharRange start{0, 0};
  edit->TxSendMessage(EM_EXSETSEL, 0, reinterpret_cast<LParam>(&start), nullptr);
  ASSERT_EQ(edit->TextScroll(), (Point{0, 0}));
  const Rect client = edit->ClientRect();
  const int y = (edit->CaretRect().top + edit->CaretRect().bottom) / 2;
  const struct {
    const char* name;
    Point client;
    uint32_t cursor;
  } cases[] = {
      {"over plain text", Point{client.left + 2, y}, IDC_IBEAM},
      {"over the link", Point{client.left + 60, y}, IDC_HAND},
      {"below the text, in the padding", Point{client.left + 2, client.bottom + 5}, IDC_ARROW},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MoveTo(Screen(c.client));
    EXPECT_EQ(TestDesktop().cursor(), load_cursor(c.cursor));
  }
}

// The selection shows only while the edit has the focus, and the caret
// only while nothing is selected.
TEST_F(RichEditViewTest, TheCaretAndTheSelectionShowWhileFocused) {
  constexpr ARGB kCaret = 0xFFFF0000;
  constexpr ARGB kSelection = 0xFF3399FF;
  hwnd_ = OpenWindow(
      u"<Window size='300,60'><HBox bkcolor='color_bk'><RichEdit name='e' width='150' text='MMMM' "
      u"caretcolor='#FFFF0000'/><Button name='b' width='50'/></HBox></Window>",
      &sink_);
  const auto count = [&](ARGB color) {
    const Image image = TestDesktop().capture_window(hwnd_);
    int n = 0;
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 150; ++x)
        n += image.at(x, y) == color;
    }
    return n;
  };
  const struct {
    const char* name;
    std::function<void()> act;
    bool caret;
    bool selection;
  } steps[] = {
      {"focused", [&] { ClickControl(hwnd_, u"e"); }, true, false},
      {"all selected", [&] { Chord(VK_CONTROL, 'A'); }, false, true},
      {"focus elsewhere", [&] { ClickControl(hwnd_, u"b"); }, false, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    EXPECT_EQ(count(kCaret) > 5, step.caret);
    EXPECT_EQ(count(kSelection) > 20, step.selection);
  }
}

TEST_F(RichEditViewTest, AnAutoHeightEditGrowsWithItsLines) {
  hwnd_ = OpenWindow(
      u"<Window size='300,200'><VBox><RichEdit name='e' width='150' height='auto' "
      u"wantreturnmsg='0'/><Control/></VBox></Window>",
      &sink_);
  ClickControl(hwnd_, u"e");
  RichEdit* edit = dynamic_cast<RichEdit*>(WindowOf(hwnd_)->FindControl(u"e"));
  Type(u"one");
  const int one_line = edit->GetPos().height();
  Type(u"\rtwo\rthree");
  EXPECT_GE(edit->GetPos().height(), 3 * one_line - 2);
  EXPECT_EQ(edit->TextScroll(), (Point{0, 0})) << "all of it in view";
}

TEST_F(RichEditViewTest, TheHotKeyEditShowsAnIBeam) {
  hwnd_ = OpenWindow(u"<Window size='300,60'><VBox><HotKey name='h' width='200' height='30'/></VBox></Window>", &sink_);
  MoveTo(CenterOf(hwnd_, u"h"));
  EXPECT_EQ(TestDesktop().cursor(), load_cursor(IDC_IBEAM));
}

}  // namespace
}  // namespace zuruva::testing
