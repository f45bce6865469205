// Window shadows: the soft ring of a layered window's margin, and the
// companion shadow window of a window that is not layered, which follows
// its owner's place, z-order, visibility and life.
#include <gtest/gtest.h>

#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/core/box_base.h"
#include "zuruva/core/shadow_wnd.h"
#include "zuruva/core/window_messages.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/window_helpers.h"

namespace zuruva::testing {
namespace {

using namespace vq::win;

Rect WindowRect(Hwnd hwnd) {
  Rect r;
  get_window_rect(hwnd, &r);
  return r;
}

Rect Grown(const Rect& r, const Rect& m) {
  return Rect{r.left - m.left, r.top - m.top, r.right + m.right, r.bottom + m.bottom};
}

class ShadowTest : public ::testing::Test {
 protected:
  void TearDown() override { CloseAll(); }

  Hwnd Open(const char16_t* attributes) {
    std::u16string layout = u"<Window size='200,100' ";
    layout += attributes;
    layout += u"><Box bkcolor='tc_red'/></Window>";
    return OpenWindow(layout.c_str(), &sink_);
  }
  static Hwnd Companion() { return find_window(kWindowClassName, kShadowWindowTitle); }

  RecordingSink sink_;
};

TEST_F(ShadowTest, AWindowThatIsNotLayeredGetsACompanionAroundIt) {
  struct Case {
    const char* name;
    const char16_t* attributes;
    Rect margin;
  };
  const Case cases[] = {
      {"the default margins", u"", {4, 3, 4, 4}},
      {"margins of the layout", u"shadowcorner='10,8,10,12'", {10, 8, 10, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Hwnd owner = Open(c.attributes);
    ASSERT_TRUE(owner);
    set_window_pos(owner, Hwnd{}, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Pump();
    const Hwnd shadow = Companion();
    ASSERT_TRUE(shadow);
    EXPECT_EQ(WindowRect(owner), (Rect{300, 200, 500, 300})) << "the owner keeps its size";
    EXPECT_EQ(WindowRect(shadow), Grown(WindowRect(owner), c.margin));
    EXPECT_TRUE(is_window_visible(shadow));
    EXPECT_EQ(TestDesktop().capture_screen().at(301, 201), kRed) << "below its owner";
    EXPECT_NE(get_window_long_ptr(shadow, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0) << "clicks go through";
    // The ring: transparent at the outline, rising inward.
    const Image image = TestDesktop().capture_window(shadow);
    const int y = image.height / 2;
    EXPECT_LT(image.at(0, y) >> 24, image.at(c.margin.left - 1, y) >> 24);
    destroy_window(owner);
    Pump();
    EXPECT_FALSE(is_window(shadow)) << "it goes with its owner";
  }
}

TEST_F(ShadowTest, TheCompanionFollowsItsOwner) {
  const Hwnd owner = Open(u"");
  ASSERT_TRUE(owner);
  const Hwnd shadow = Companion();
  ASSERT_TRUE(shadow);
  const Rect margin{4, 3, 4, 4};

  set_window_pos(owner, Hwnd{}, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Pump();
  EXPECT_EQ(WindowRect(shadow), Grown(WindowRect(owner), margin)) << "moved";

  set_window_pos(owner, Hwnd{}, 0, 0, 300, 150, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  EXPECT_EQ(WindowRect(shadow), Grown(WindowRect(owner), margin)) << "resized";

  show_window(owner, SW_HIDE);
  EXPECT_FALSE(is_window_visible(shadow)) << "hidden at once";
  show_window(owner, SW_SHOW);
  EXPECT_FALSE(is_window_visible(shadow)) << "shown only after its owner";
  Pump();
  EXPECT_TRUE(is_window_visible(shadow));

  show_window(owner, SW_MINIMIZE);
  Pump();
  EXPECT_FALSE(is_window_visible(shadow)) << "a minimised owner leaves no shadow behind";
  show_window(owner, SW_RESTORE);
  Pump();
  EXPECT_TRUE(is_window_visible(shadow));
  EXPECT_EQ(WindowRect(shadow), Grown(WindowRect(owner), margin));
}

TEST_F(ShadowTest, NoCompanionWithoutAShadowOrForALayeredWindow) {
  ASSERT_TRUE(Open(u"shadowattached='0'"));
  EXPECT_FALSE(Companion());
  CloseAll();
  ASSERT_TRUE(OpenWindow(u"<Window size='200,100'><Box/></Window>", &sink_, WS_EX_LAYERED));
  EXPECT_FALSE(Companion()) << "a layered window paints its own shadow";
}

TEST_F(ShadowTest, ACompanionWithASizeBoxTakesTheMouse) {
  const Hwnd owner = Open(u"shadowsizebox='6,6,6,6'");
  ASSERT_TRUE(owner);
  const Hwnd shadow = Companion();
  ASSERT_TRUE(shadow);
  EXPECT_EQ(get_window_long_ptr(shadow, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
  EXPECT_FALSE(WindowOf(owner)->HasShadow()) << "the owner keeps no margin of its own";
}

TEST_F(ShadowTest, TheShadowImageIsHandedToTheCompanion) {
  const Hwnd owner = Open(u"");
  ASSERT_TRUE(owner);
  const Hwnd shadow = Companion();
  ASSERT_TRUE(shadow);
  send_message(owner, UIM_SHADOWIMAGE, 1, reinterpret_cast<LParam>(u"file='shadow.png'"));
  char16_t buffer[260] = {};
  send_message(owner, UIM_SHADOWIMAGE, 0, reinterpret_cast<LParam>(buffer));
  EXPECT_EQ(std::u16string(buffer), u"file='shadow.png'");
  EXPECT_EQ(WindowOf(shadow)->GetShadowImage(), u"file='shadow.png'");
}

TEST_F(ShadowTest, AShadowThemeColoursTheRingOfEitherKindOfShadow) {
  struct Case {
    const char* name;
    uint32_t ex_style;
  };
  const Case cases[] = {{"companion window", 0}, {"layered window", WS_EX_LAYERED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Hwnd owner = OpenWindow(
        u"<Window size='200,100' shadowcorner='10,10,10,10' shadowcolor='tc_red'><Box bkcolor='tc_white'/>"
        u"</Window>",
        &sink_, c.ex_style);
    ASSERT_TRUE(owner);
    send_message(owner, UIM_SHADOWTHEME, 1, reinterpret_cast<LParam>(u"tc_blue_bk"));
    Pump();
    Window* painted = c.ex_style != 0 ? WindowOf(owner) : WindowOf(Companion());
    ASSERT_NE(painted, nullptr);
    ASSERT_NE(painted->GetShadowBox(), nullptr);
    EXPECT_EQ(std::u16string(painted->GetShadowBox()->GetBkColor()), u"tc_blue");
    const ARGB ring = ColorAt(*painted->GetRender(), 5, 50);
    EXPECT_GT(ring >> 24, 0u) << "the margin shows the ring";
    EXPECT_EQ(ring & 0x00FFFF00, 0u) << "in blue, not in the layout's red";
    CloseAll();
  }
}

}  // namespace
}  // namespace zuruva::testing
