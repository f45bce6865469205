// Native framework windows: creation from a layout, the window attributes,
// hit tests, tracking sizes, the system buttons, the internal messages,
// delayed cleanup and the end of a window.
#include <gtest/gtest.h>

#include "platform/window/hit_test_codes.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/core/box_base.h"
#include "zuruva/core/window_messages.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/window_helpers.h"
#include "zuruva_controls.h"

namespace zuruva::testing {
namespace {

using namespace vq::win;

class WindowTest : public ::testing::Test {
 protected:
  void TearDown() override { CloseAll(); }
  RecordingSink sink_;
};

Rect WindowRect(Hwnd hwnd) {
  Rect r;
  get_window_rect(hwnd, &r);
  return r;
}

TEST_F(WindowTest, TakesItsSizeFromTheLayoutWithTheShadowMargins) {
  struct Case {
    const char* name;
    uint32_t ex_style;
    const char16_t* layout;
    Size size;
  };
  const Case cases[] = {
      {"a layered window keeps its margins",
       WS_EX_LAYERED,
       u"<Window size='400,180' shadowcorner='10,8,10,12'><Box/></Window>",
       {420, 200}},
      {"another window leaves the shadow to a companion",
       0,
       u"<Window size='400,180' shadowcorner='10,8,10,12'><Box/></Window>",
       {400, 180}},
      {"no shadow, no margins",
       WS_EX_LAYERED,
       u"<Window size='400,180' shadowattached='0'><Box/></Window>",
       {400, 180}},
      {"an automatic root takes its estimate",
       0,
       u"<Window size='400,180'><VBox width='auto' height='auto'><Control width='120' height='30'/></VBox></Window>",
       {120, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Hwnd hwnd = OpenWindow(c.layout, &sink_, c.ex_style);
    ASSERT_TRUE(hwnd);
    const Rect r = WindowRect(hwnd);
    EXPECT_EQ((Size{r.width(), r.height()}), c.size);
    destroy_window(hwnd);
  }
}

TEST_F(WindowTest, LosesTheCaptionBitsAndTakesTheTitleFromTheLanguage) {
  const Hwnd hwnd = CreateWindowFromXml(u"", u"<Window textid='STRID_APP_TITLE'><Box/></Window>", &sink_, Hwnd{},
                                        u"title", WS_OVERLAPPEDWINDOW, 0, nullptr);
  ASSERT_TRUE(hwnd);
  EXPECT_EQ(get_window_long_ptr(hwnd, GWL_STYLE) & WS_CAPTION, 0);
  char16_t title[64] = {};
  get_window_text(hwnd, title, 64);
  EXPECT_NE(std::u16string(title), u"title");
  EXPECT_FALSE(std::u16string(title).empty());
}

class NamingSink : public RecordingSink {
 public:
  int GetWndClassName(WndClass* wc) override {
    wc->class_name = u"_TEST_OWN_CLASS_";
    return 0;
  }
};

TEST_F(WindowTest, ASinkNamesTheClassAndASecondWindowReusesIt) {
  NamingSink first;
  NamingSink second;
  const Hwnd a = OpenWindow(u"<Window><Box/></Window>", &first);
  const Hwnd b = OpenWindow(u"<Window><Box/></Window>", &second);
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  char16_t name[64] = {};
  get_class_name(b, name, 64);
  EXPECT_EQ(std::u16string(name), u"_TEST_OWN_CLASS_");
  destroy_window(a);
  destroy_window(b);
}

TEST_F(WindowTest, ALayoutWithoutARootMakesNoWindow) {
  EXPECT_FALSE(OpenWindow(u"<Window><Unknown/></Window>", &sink_));
  EXPECT_FALSE(find_window(kWindowClassName, nullptr));
  EXPECT_EQ(sink_.final_messages(), 1);
}

constexpr const char16_t* kCaptionLayout =
    u"<Window size='300,200' caption='0,0,0,32' sizebox='4,4,4,4'>"
    u"<VBox><HBox height='32'><Label name='title' text='Title' width='100'/>"
    u"<Button name='close' text='x' width='32'/><Option name='pin' text='o' width='32'/></HBox>"
    u"<Control name='body'/></VBox></Window>";

TEST_F(WindowTest, HitTestsTellTheCaptionBandBordersAndClientApart) {
  const Hwnd hwnd = OpenWindow(kCaptionLayout, &sink_);
  ASSERT_TRUE(hwnd);
  struct Case {
    const char* name;
    Point at;
    int expected;
  };
  const Case cases[] = {
      {"a label in the band drags the window", {50, 16}, HTCAPTION},
      {"a button in the band is pressed", {116, 16}, HTCLIENT},
      {"an option in the band drags the window", {148, 16}, HTCAPTION},
      {"the band's box drags the window", {250, 16}, HTCAPTION},
      {"below the band", {150, 100}, HTCLIENT},
      {"the band's last row", {50, 31}, HTCAPTION},
      {"the row below the band: y = top + bottom", {50, 32}, HTCLIENT},
      {"left border", {1, 100}, HTLEFT},
      {"top-left corner", {1, 1}, HTTOPLEFT},
      {"right border", {298, 100}, HTRIGHT},
      {"bottom-right corner", {298, 198}, HTBOTTOMRIGHT},
      {"top border", {150, 2}, HTTOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(send_message(hwnd, WM_NCHITTEST, 0, point_to_lparam(c.at)), c.expected);
  }
  show_window(hwnd, SW_MAXIMIZE);
  Pump();
  EXPECT_EQ(send_message(hwnd, WM_NCHITTEST, 0, point_to_lparam(Point{1, 100})), HTCLIENT)
      << "a maximised window has no borders";
}

TEST_F(WindowTest, TrackingSizesAddTheMarginsAndIgnoreNegativeValues) {
  const Hwnd hwnd =
      OpenWindow(u"<Window size='400,180' shadowcorner='10,8,10,12' maxinfo='800,600' mininfo='-1,500'><Box/></Window>",
                 &sink_, WS_EX_LAYERED);
  ASSERT_TRUE(hwnd);
  MinMaxInfo info;
  send_message(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LParam>(&info));
  EXPECT_EQ(info.max_track_size, (Point{820, 620}));
  EXPECT_EQ(info.min_track_size, (Point{20, 20})) << "the margins alone: the minimum was ignored";
  EXPECT_EQ(info.max_size, (Point{1280, 760})) << "the work area, not the whole monitor";
}

TEST_F(WindowTest, RoundCornersCutTheWindowAndZeroCutsNothing) {
  for (const bool round : {true, false}) {
    SCOPED_TRACE(round ? "round" : "square");
    const Hwnd hwnd = OpenWindow(round ? u"<Window size='100,80' roundcorner='20,20'><Box bkcolor='tc_red'/></Window>"
                                       : u"<Window size='100,80' roundcorner='0,0'><Box bkcolor='tc_red'/></Window>",
                                 &sink_);
    ASSERT_TRUE(hwnd);
    const Image screen = TestDesktop().capture_screen();
    EXPECT_EQ(screen.at(0, 0) == 0xFFFF0000u, !round);
    EXPECT_EQ(screen.at(50, 40), 0xFFFF0000u);
    destroy_window(hwnd);
  }
}

class CloseRecorder : public RecordingSink {
 public:
  LResult HandleMessage(uint32_t message, WParam wparam, LParam, bool&) override {
    if (message == WM_CLOSE)
      close_codes.push_back(static_cast<int>(wparam));
    if (message == WM_PAINT)
      paint_wparams.push_back(wparam);
    return 0;
  }
  std::vector<int> close_codes;
  std::vector<WParam> paint_wparams;
};

constexpr const char16_t* kSysButtons =
    u"<Window size='300,200'><VBox><HBox height='30'>"
    u"<Button name='__min' width='30' height='30'/><Button name='__max' width='30' height='30'/>"
    u"<Button name='__restore' width='30' height='30' visible='0'/><Button name='__close' width='30' "
    u"height='30'/></HBox>"
    u"<Control/></VBox></Window>";

TEST_F(WindowTest, SystemButtonsMaximiseRestoreAndClose) {
  CloseRecorder sink;
  const Hwnd hwnd = OpenWindow(kSysButtons, &sink);
  ASSERT_TRUE(hwnd);
  Window* window = WindowOf(hwnd);
  ClickControl(hwnd, u"__max");
  EXPECT_TRUE(is_zoomed(hwnd));
  EXPECT_FALSE(window->FindControl(u"__max")->IsVisible());
  EXPECT_TRUE(window->FindControl(u"__restore")->IsVisible());
  ClickControl(hwnd, u"__restore");
  EXPECT_FALSE(is_zoomed(hwnd));
  EXPECT_TRUE(window->FindControl(u"__max")->IsVisible());
  EXPECT_FALSE(window->FindControl(u"__restore")->IsVisible());

  // The system menu's close and the close button differ by their code.
  send_message(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  Pump();
  ASSERT_FALSE(is_window(hwnd));
  const Hwnd again = OpenWindow(kSysButtons, &sink);
  ClickControl(again, u"__close");
  EXPECT_FALSE(is_window(again));
  EXPECT_EQ(sink.close_codes, (std::vector<int>{0, kCloseBySysButton}));
}

TEST_F(WindowTest, ALayeredWindowRepaintsThroughAPostedPaintWithoutARectangle) {
  CloseRecorder sink;
  const Hwnd hwnd =
      OpenWindow(u"<Window size='100,80'><Box name='root' bkcolor='tc_red'/></Window>", &sink, WS_EX_LAYERED);
  ASSERT_TRUE(hwnd);
  sink.paint_wparams.clear();
  WindowOf(hwnd)->FindControl(u"root")->SetBkColor(u"tc_blue");
  Pump();
  ASSERT_FALSE(sink.paint_wparams.empty());
  for (WParam w : sink.paint_wparams)
    EXPECT_EQ(w, 0u);
  EXPECT_EQ(TestDesktop().capture_window(hwnd).at(50, 40), 0xFF0000FFu);
}

TEST_F(WindowTest, MaximisingDropsTheShadowMarginAndRestoringBringsItBack) {
  const Hwnd hwnd = OpenWindow(u"<Window size='200,100' shadowcorner='10,8,10,12'><Box name='content'/></Window>",
                               &sink_, WS_EX_LAYERED);
  ASSERT_TRUE(hwnd);
  Window* window = WindowOf(hwnd);
  EXPECT_EQ(window->FindControl(u"content")->GetPos(), (Rect{10, 8, 210, 108}));
  show_window(hwnd, SW_MAXIMIZE);
  Pump();
  EXPECT_EQ(window->GetScaledShadowBox(), Rect{});
  EXPECT_EQ(window->FindControl(u"content")->GetPos().left, 0);
  show_window(hwnd, SW_RESTORE);
  Pump();
  EXPECT_EQ(window->GetScaledShadowBox(), (Rect{10, 8, 10, 12}));
  EXPECT_EQ(window->FindControl(u"content")->GetPos(), (Rect{10, 8, 210, 108}));
}

TEST_F(WindowTest, ALayeredWindowPaintsItsTreeInsideTheShadowMargin) {
  const Hwnd hwnd = OpenWindow(u"<Window size='100,50' shadowcorner='10,8,10,12'><Box bkcolor='tc_red'/></Window>",
                               &sink_, WS_EX_LAYERED);
  ASSERT_TRUE(hwnd);
  const Image image = TestDesktop().capture_window(hwnd);
  ASSERT_EQ(image.width, 120);
  EXPECT_EQ(image.at(10, 8), 0xFFFF0000u);
  EXPECT_EQ(image.at(109, 57), 0xFFFF0000u);
  // The margin holds the shadow: transparent at the outline, rising
  // inward, in the fallback grey.
  EXPECT_LT(image.at(0, 30) >> 24, 0x10u);
  EXPECT_LT(image.at(0, 30) >> 24, image.at(5, 30) >> 24);
  EXPECT_LT(image.at(5, 30) >> 24, image.at(9, 30) >> 24);
  EXPECT_LE(image.at(9, 30) >> 24, 0xB4u);
  EXPECT_LT(image.at(60, 69) >> 24, image.at(60, 65) >> 24);
}

TEST_F(WindowTest, AResizedWindowRepaintsItsWholeClientArea) {
  const Hwnd hwnd = OpenWindow(u"<Window size='100,50'><Box name='root' bkcolor='tc_red'/></Window>", &sink_);
  ASSERT_TRUE(hwnd);
  set_window_pos(hwnd, Hwnd{}, 0, 0, 200, 120, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  const Image image = TestDesktop().capture_window(hwnd);
  EXPECT_EQ(image.at(199, 119), 0xFFFF0000u);
  EXPECT_EQ(image.at(150, 10), 0xFFFF0000u);
}

TEST_F(WindowTest, ALayeredWindowOverTheScreenEdgeStillPushesItsWholeContent) {
  const Hwnd hwnd = OpenWindow(u"<Window size='100,50' shadowattached='0'><Box name='root' bkcolor='tc_red'/></Window>",
                               &sink_, WS_EX_LAYERED);
  ASSERT_TRUE(hwnd);
  set_window_pos(hwnd, Hwnd{}, -60, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Pump();
  WindowOf(hwnd)->FindControl(u"root")->SetBkColor(u"tc_blue");
  Pump();
  const Image image = TestDesktop().capture_window(hwnd);
  EXPECT_EQ(image.at(10, 10), 0xFF0000FFu) << "the part left of the screen";
  EXPECT_EQ(image.at(90, 40), 0xFF0000FFu);
}

TEST_F(WindowTest, InternalMessagesFindControlsAndReadSettings) {
  const Hwnd hwnd = OpenWindow(
      u"<Window size='200,100' caption='0,0,0,20' shadowimage='shadow.png'>"
      u"<HBox><Label name='twin' text='first' width='50'/><Label name='twin' text='second' width='50'/></HBox>"
      u"</Window>",
      &sink_);
  ASSERT_TRUE(hwnd);
  auto* found = reinterpret_cast<ILabel*>(send_message(hwnd, UIM_FINDCONTROL, 0, reinterpret_cast<LParam>(u"twin")));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::u16string(found->GetText()), u"second") << "the one indexed last";
  EXPECT_EQ(send_message(hwnd, UIM_FINDCONTROL, 0, reinterpret_cast<LParam>(u"none")), 0);
  Point at{10, 10};
  auto* there = reinterpret_cast<ILabel*>(send_message(hwnd, UIM_FINDCONTROLATPOINT, 0, reinterpret_cast<LParam>(&at)));
  ASSERT_NE(there, nullptr);
  EXPECT_EQ(std::u16string(there->GetText()), u"first");
  Rect caption;
  send_message(hwnd, UIM_CAPTIONRECT, 0, reinterpret_cast<LParam>(&caption));
  EXPECT_EQ(caption, (Rect{0, 0, 0, 20}));
  int scale = 0;
  send_message(hwnd, UIM_GETDPISCALE, 0, reinterpret_cast<LParam>(&scale));
  EXPECT_EQ(scale, 100);
  char16_t image[kShadowImageChars] = {};
  send_message(hwnd, UIM_SHADOWIMAGE, 0, reinterpret_cast<LParam>(image));
  EXPECT_EQ(std::u16string(image), u"shadow.png");
}

TEST_F(WindowTest, ADetachedSinkHearsNothingMore) {
  const Hwnd hwnd = OpenWindow(u"<Window size='200,100'><Button name='ok' text='OK'/></Window>", &sink_);
  ASSERT_TRUE(hwnd);
  IDispEvent* current = nullptr;
  send_message(hwnd, UIM_DISPEVENT, 0, reinterpret_cast<LParam>(&current));
  EXPECT_EQ(current, &sink_);
  send_message(hwnd, UIM_DISPEVENT, 1, 0);
  sink_.Clear();
  ClickControl(hwnd, u"ok");
  EXPECT_TRUE(sink_.events().empty());
}

TEST_F(WindowTest, ARemovedChildIsDeletedAfterItsOwnClick) {
  const Hwnd hwnd = OpenWindow(
      u"<Window size='200,100'><VBox name='list'><Button name='remove_me' text='x' height='30'/><Control/></VBox>"
      u"</Window>",
      &sink_);
  ASSERT_TRUE(hwnd);
  Window* window = WindowOf(hwnd);
  auto* list = static_cast<BoxBase*>(window->FindControl(u"list"));
  ControlBase* button = window->FindControl(u"remove_me");
  const WeakRef alive = button->GetWeakRef();
  size_t pending_in_handler = 0;
  sink_.Bind(u"remove_me", EVENT_CLICK, [&](_Msg*) {
    list->Remove(button);
    pending_in_handler = window->PendingCleanups();
    EXPECT_FALSE(alive.expired()) << "still alive inside its own click";
  });
  ClickControl(hwnd, u"remove_me");
  EXPECT_EQ(pending_in_handler, 1u);
  EXPECT_TRUE(alive.expired()) << "deleted by the posted cleanup";
  EXPECT_EQ(window->FindControl(u"remove_me"), nullptr);
}

TEST_F(WindowTest, TheWindowEndsWithItsNativeWindow) {
  const Hwnd hwnd = OpenWindow(u"<Window><Box/></Window>", &sink_);
  ASSERT_TRUE(hwnd);
  const WeakRef alive = WindowOf(hwnd)->GetWeakRef();
  destroy_window(hwnd);
  EXPECT_TRUE(alive.expired());
  EXPECT_EQ(sink_.final_messages(), 1);
  EXPECT_FALSE(sink_.GetHwnd());
}

TEST_F(WindowTest, AWindowDestroyedInsideItsOwnClickEndsAfterTheClick) {
  const Hwnd hwnd = OpenWindow(u"<Window size='100,60'><Button name='bye' text='bye'/></Window>", &sink_);
  ASSERT_TRUE(hwnd);
  const WeakRef alive = WindowOf(hwnd)->GetWeakRef();
  sink_.Bind(u"bye", EVENT_CLICK, [&](_Msg*) { destroy_window(hwnd); });
  ClickControl(hwnd, u"bye");
  EXPECT_FALSE(is_window(hwnd));
  EXPECT_TRUE(alive.expired());
}

}  // namespace
}  // namespace zuruva::testing
