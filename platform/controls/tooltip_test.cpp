#include "platform/controls/tooltip.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <string>

#include "platform/window/window_test_support.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace vq::win::testing {
namespace {

// Pango and cairo keep font caches until the process ends; emptying them
// keeps the leak checker quiet. Fontconfig's own caches end only with the
// process (ending them early trips its assertions).
class FontCaches : public ::testing::Environment {
 public:
  void TearDown() override {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    if (PANGO_IS_FC_FONT_MAP(map))
      pango_fc_font_map_shutdown(PANGO_FC_FONT_MAP(map));
    pango_cairo_font_map_set_default(nullptr);
    cairo_debug_reset_static_data();
  }
};

[[maybe_unused]] ::testing::Environment* const kFontCaches = ::testing::AddGlobalTestEnvironment(new FontCaches);

class TooltipTest : public DesktopTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(register_tooltip_class());
    owner_ = popup(Rect{0, 0, 400, 300});
    tip_ = create_window_ex(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP | style_, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, owner_, 0, nullptr);
    ASSERT_TRUE(tip_);
    tool_.flags = TTF_IDISHWND;
    tool_.hwnd = owner_;
    tool_.id = owner_.value;
    ASSERT_EQ(send_message(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LParam>(&tool_)), 1);
  }

  void Show(const char16_t* text, Point cursor) {
    desk_.mouse_move(cursor);
    desk_.pump_until_idle();
    tool_.text = text;
    send_message(tip_, TTM_SETTOOLINFOW, 0, reinterpret_cast<LParam>(&tool_));
    send_message(tip_, TTM_TRACKACTIVATE, 1, reinterpret_cast<LParam>(&tool_));
    desk_.pump_until_idle();
  }

  std::u16string Text() const {
    char16_t buffer[256] = {};
    const int32_t n = get_window_text(tip_, buffer, 256);
    return std::u16string(buffer, static_cast<size_t>(n));
  }

  Rect Bounds() const {
    Rect r;
    get_window_rect(tip_, &r);
    return r;
  }

  uint32_t style_ = 0;
  Hwnd owner_;
  Hwnd tip_;
  ToolInfo tool_;
};

TEST_F(TooltipTest, ShowsTheTextJustBelowTheCursorAndHidesAgain) {
  Show(u"Save the file", Point{100, 100});
  ASSERT_TRUE(is_window_visible(tip_));
  EXPECT_EQ(Text(), u"Save the file");
  const Rect r = Bounds();
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 120);
  EXPECT_GT(r.width(), 40);
  const Image shot = desk_.capture_window(tip_);
  EXPECT_EQ(shot.at(0, 0) & 0xFFFFFF, 0x767676u) << "border";
  EXPECT_EQ(shot.at(r.width() - 2, 1) & 0xFFFFFF, 0xFFFFFFu) << "background";

  send_message(tip_, TTM_TRACKACTIVATE, 0, reinterpret_cast<LParam>(&tool_));
  EXPECT_FALSE(is_window_visible(tip_));
  EXPECT_EQ(Text(), u"");
}

TEST_F(TooltipTest, AnEmptyTextShowsNothing) {
  Show(u"", Point{100, 100});
  EXPECT_FALSE(is_window_visible(tip_));
  Show(u"Now", Point{100, 100});
  ASSERT_TRUE(is_window_visible(tip_));
  tool_.text = u"";
  send_message(tip_, TTM_SETTOOLINFOW, 0, reinterpret_cast<LParam>(&tool_));
  EXPECT_FALSE(is_window_visible(tip_)) << "a visible tip whose text empties hides";
}

TEST_F(TooltipTest, StaysInsideTheWorkAreaAndGoesAboveTheCursorAtItsBottom) {
  // The work area of the default headless monitor ends at 1280 x 760.
  Show(u"A tip near the corner of the screen", Point{1270, 750});
  const Rect r = Bounds();
  EXPECT_LE(r.right, 1280);
  EXPECT_LE(r.bottom, 750) << "above the cursor";
  EXPECT_GE(r.top, 0);
}

TEST_F(TooltipTest, WrapsAtTheMaximumWidth) {
  Show(u"one two three four five six seven eight nine ten", Point{10, 10});
  const Rect one_line = Bounds();
  send_message(tip_, TTM_TRACKACTIVATE, 0, 0);
  EXPECT_EQ(send_message(tip_, TTM_SETMAXTIPWIDTH, 0, 100), -1) << "no limit before";
  Show(u"one two three four five six seven eight nine ten", Point{10, 10});
  const Rect wrapped = Bounds();
  EXPECT_LE(wrapped.width(), 100);
  EXPECT_GT(wrapped.height(), 2 * one_line.height());
}

TEST_F(TooltipTest, TheMouseGoesThroughToTheWindowBelow) {
  Show(u"Over the owner", Point{50, 50});
  const Rect r = Bounds();
  script_.clear();
  desk_.mouse_down(MouseButton::left, Point{r.left + 5, r.top + 5});
  desk_.mouse_up(MouseButton::left, Point{r.left + 5, r.top + 5});
  desk_.pump_until_idle();
  EXPECT_EQ(script_.ids({WM_LBUTTONDOWN, WM_LBUTTONUP}, owner_), (std::vector<uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  EXPECT_NE(get_active_window(), tip_);
}

TEST_F(TooltipTest, DelaysDefaultToHalfASecondAndCanBeSet) {
  EXPECT_EQ(send_message(tip_, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
  send_message(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, 200);
  EXPECT_EQ(send_message(tip_, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 200);
  send_message(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, -1);
  EXPECT_EQ(send_message(tip_, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
}

TEST_F(TooltipTest, AmpersandsMarkMnemonicsUnlessNoPrefix) {
  struct Case {
    const char* name;
    uint32_t style;
    const char16_t* text;
    const char16_t* shown;
  };
  const Case cases[] = {
      {"no prefix keeps them all", TTS_NOPREFIX, u"&Save && go", u"&Save && go"},
      {"a single one is dropped, a double one shows once", 0, u"&Save && go", u"Save & go"},
      {"line breaks stay", TTS_NOPREFIX, u"a\r\nb", u"a\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    destroy_window(tip_);
    style_ = c.style;
    SetUp();
    Show(c.text, Point{10, 10});
    EXPECT_EQ(Text(), c.shown);
  }
}

}  // namespace
}  // namespace vq::win::testing
