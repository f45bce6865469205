#include <gtest/gtest.h>

#include "platform/window/clipboard.h"
#include "platform/window/hit_test_codes.h"
#include "platform/window/input.h"
#include "platform/window/screen.h"
#include "platform/window/window_test_support.h"

namespace vq::win::testing {
namespace {

using InputTest = DesktopTest;
using std::chrono::milliseconds;

constexpr std::initializer_list<uint32_t> kMouse = {WM_MOUSEMOVE,   WM_LBUTTONDOWN, WM_LBUTTONUP,  WM_LBUTTONDBLCLK,
                                                    WM_RBUTTONDOWN, WM_RBUTTONUP,   WM_CONTEXTMENU};

TEST_F(InputTest, CaptureSendsPressMoveAndReleaseToTheCapturingWindow) {
  const Hwnd a = popup({0, 0, 100, 100});
  const Hwnd b = popup({200, 0, 300, 100});
  script_.on(WM_LBUTTONDOWN, [](Hwnd h, WParam, LParam) -> std::optional<LResult> {
    set_capture(h);
    return 0;
  });
  script_.on(WM_LBUTTONUP, [](Hwnd, WParam, LParam) -> std::optional<LResult> {
    release_capture();
    return 0;
  });
  desk_.pump_until_idle();
  script_.clear();
  // Input is routed when it arrives, so the press is handled (and the capture
  // taken) before the user moves on.
  desk_.mouse_down(MouseButton::left, {50, 50});
  desk_.pump_until_idle();
  desk_.mouse_move({250, 60});
  desk_.mouse_up(MouseButton::left, {260, 70});
  desk_.pump_until_idle();
  const auto on_a = script_.only(kMouse, a);
  ASSERT_EQ(on_a.size(), 3u);
  EXPECT_EQ(on_a[0].message, WM_LBUTTONDOWN);
  EXPECT_EQ(on_a[1].message, WM_MOUSEMOVE);
  EXPECT_EQ(point_from_lparam(on_a[1].lparam), (Point{250, 60})) << "client coordinates of A";
  EXPECT_EQ(on_a[1].wparam & MK_LBUTTON, MK_LBUTTON);
  EXPECT_EQ(on_a[2].message, WM_LBUTTONUP);
  EXPECT_TRUE(script_.only(kMouse, b).empty());
  EXPECT_FALSE(get_capture());
  EXPECT_EQ(script_.only({WM_CAPTURECHANGED}, a).size(), 1u);
  desk_.mouse_move({250, 60});
  desk_.pump_until_idle();
  EXPECT_EQ(script_.ids({WM_MOUSEMOVE}, b).size(), 1u) << "without capture the window under the cursor gets it";
}

// A box that closes on the press takes its release with it: the window that
// lies under the pointer afterwards gets nothing; a later click is whole.
TEST_F(InputTest, TheReleaseOfAPressOnAWindowThatWentIsNobodys) {
  const Hwnd below = popup({0, 0, 300, 200});
  const Hwnd box = popup({50, 50, 150, 150}, 0, below);
  script_.on(WM_LBUTTONDOWN, [box](Hwnd h, WParam, LParam) -> std::optional<LResult> {
    if (h == box)
      destroy_window(h);
    return 0;
  });
  desk_.pump_until_idle();
  script_.clear();
  desk_.mouse_down(MouseButton::left, {100, 100});
  desk_.pump_until_idle();
  ASSERT_FALSE(is_window(box));
  desk_.mouse_up(MouseButton::left, {100, 100});
  desk_.pump_until_idle();
  EXPECT_TRUE(script_.only({WM_LBUTTONDOWN, WM_LBUTTONUP}, below).empty());
  desk_.mouse_down(MouseButton::left, {100, 100});
  desk_.mouse_up(MouseButton::left, {100, 100});
  desk_.pump_until_idle();
  EXPECT_EQ(script_.ids({WM_LBUTTONDOWN, WM_LBUTTONUP}, below), (std::vector<uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(InputTest, HitTestDecidesBetweenClientAndNonClientMessages) {
  const Hwnd w = popup({100, 100, 300, 200});
  script_.on(WM_NCHITTEST, [](Hwnd, WParam, LParam l) -> std::optional<LResult> {
    return get_y_lparam(l) < 120 ? HTCAPTION : HTCLIENT;
  });
  desk_.pump_until_idle();
  script_.clear();
  desk_.mouse_move({150, 110});
  desk_.mouse_move({150, 150});
  desk_.pump_until_idle();
  const auto log = script_.only({WM_NCMOUSEMOVE, WM_MOUSEMOVE, WM_SETCURSOR}, w);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].message, WM_SETCURSOR);
  EXPECT_EQ(static_cast<int16_t>(loword(static_cast<uintptr_t>(log[0].lparam))), HTCAPTION);
  EXPECT_EQ(hiword(static_cast<uintptr_t>(log[0].lparam)), WM_NCMOUSEMOVE);
  EXPECT_EQ(log[1].message, WM_NCMOUSEMOVE);
  EXPECT_EQ(log[1].wparam, static_cast<WParam>(HTCAPTION));
  EXPECT_EQ(point_from_lparam(log[1].lparam), (Point{150, 110})) << "screen coordinates";
  EXPECT_EQ(log[3].message, WM_MOUSEMOVE);
  EXPECT_EQ(point_from_lparam(log[3].lparam), (Point{50, 50}));
}

TEST_F(InputTest, CaptionDragsAndBordersResizeWithinTrackLimits) {
  struct Case {
    const char* name;
    int32_t hit;
    Point from;
    Point to;
    Rect expected;
  } cases[] = {
      {"caption moves", HTCAPTION, {150, 105}, {170, 95}, {120, 90, 320, 190}},
      {"right border grows", HTRIGHT, {299, 150}, {339, 150}, {100, 100, 340, 200}},
      {"top-left border", HTTOPLEFT, {100, 100}, {90, 80}, {90, 80, 300, 200}},
      {"left border stops at minimum width", HTLEFT, {100, 150}, {250, 150}, {180, 100, 300, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Hwnd w = popup({100, 100, 300, 200});
    script_.on(WM_NCHITTEST, [&](Hwnd, WParam, LParam) -> std::optional<LResult> { return c.hit; });
    script_.on(WM_GETMINMAXINFO, [](Hwnd, WParam, LParam l) -> std::optional<LResult> {
      reinterpret_cast<MinMaxInfo*>(l)->min_track_size = Point{120, 50};
      return 0;
    });
    desk_.pump_until_idle();
    script_.clear();
    desk_.mouse_down(MouseButton::left, c.from);
    desk_.pump_until_idle();
    desk_.mouse_move(c.to);
    desk_.mouse_up(MouseButton::left, c.to);
    desk_.pump_until_idle();
    Rect r;
    get_window_rect(w, &r);
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(script_.ids({WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}, w),
              (std::vector<uint32_t>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}));
    EXPECT_TRUE(script_.only({WM_NCMOUSEMOVE, WM_MOUSEMOVE, WM_NCLBUTTONUP}, w).empty())
        << "the drag consumes the moves";
    EXPECT_FALSE(get_capture());
    destroy_window(w);
  }
}

TEST_F(InputTest, DoubleClicksNeedTheClassStyleTheTimeAndTheDistance) {
  struct Case {
    const char* name;
    const char16_t* cls;
    milliseconds gap;
    Point second;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"double click",
       kDoubleClickClass,
       milliseconds(300),
       {11, 11},
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
      {"class without CS_DBLCLKS",
       kTestClass,
       milliseconds(300),
       {11, 11},
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
      {"too slow",
       kDoubleClickClass,
       milliseconds(501),
       {11, 11},
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
      {"too far",
       kDoubleClickClass,
       milliseconds(100),
       {14, 10},
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Hwnd w = popup({0, 0, 100, 100}, 0, Hwnd{}, u"", c.cls);
    desk_.pump_until_idle();
    script_.clear();
    desk_.mouse_down(MouseButton::left, {10, 10});
    desk_.mouse_up(MouseButton::left, {10, 10});
    desk_.pump_until_idle();
    desk_.advance(c.gap);
    desk_.mouse_down(MouseButton::left, c.second);
    desk_.mouse_up(MouseButton::left, c.second);
    desk_.pump_until_idle();
    EXPECT_EQ(script_.ids({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}, w), c.expected);
    destroy_window(w);
    desk_.advance(milliseconds(1000));
  }
}

TEST_F(InputTest, RightButtonUpRaisesTheContextMenuAtTheScreenPoint) {
  const Hwnd w = popup({100, 100, 200, 200});
  const Hwnd kid = child(w, {10, 10, 50, 50});
  desk_.pump_until_idle();
  script_.clear();
  desk_.mouse_down(MouseButton::right, {120, 130});
  desk_.mouse_up(MouseButton::right, {120, 130});
  desk_.pump_until_idle();
  EXPECT_EQ(script_.ids(kMouse, kid), (std::vector<uint32_t>{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU}));
  const auto menus = script_.only({WM_CONTEXTMENU});
  ASSERT_EQ(menus.size(), 2u) << "a child passes an unhandled context menu to its parent";
  EXPECT_EQ(menus[1].hwnd, w);
  EXPECT_EQ(hwnd_from(menus[1].wparam), kid);
  EXPECT_EQ(point_from_lparam(menus[1].lparam), (Point{120, 130}));
}

TEST_F(InputTest, WheelGoesToTheWindowUnderTheCursorWithItsDelta) {
  popup({0, 0, 100, 100});
  const Hwnd top = popup({50, 50, 150, 150});
  desk_.pump_until_idle();
  script_.clear();
  desk_.wheel({60, 70}, -240);
  desk_.pump_until_idle();
  const auto wheel = script_.only({WM_MOUSEWHEEL});
  ASSERT_EQ(wheel.size(), 1u);
  EXPECT_EQ(wheel[0].hwnd, top);
  EXPECT_EQ(get_wheel_delta_wparam(wheel[0].wparam), -240);
  EXPECT_EQ(point_from_lparam(wheel[0].lparam), (Point{60, 70}));
}

TEST_F(InputTest, FocusMessagesCarryTheOtherWindow) {
  const Hwnd top = popup({0, 0, 100, 100});
  const Hwnd a = child(top, {0, 0, 10, 10});
  const Hwnd b = child(top, {20, 0, 30, 10});
  set_focus(a);
  script_.clear();
  EXPECT_EQ(set_focus(b), a);
  const auto log = script_.only({WM_KILLFOCUS, WM_SETFOCUS});
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].hwnd, a);
  EXPECT_EQ(log[0].message, WM_KILLFOCUS);
  EXPECT_EQ(hwnd_from(log[0].wparam), b);
  EXPECT_EQ(log[1].hwnd, b);
  EXPECT_EQ(log[1].message, WM_SETFOCUS);
  EXPECT_EQ(hwnd_from(log[1].wparam), a);
  EXPECT_EQ(get_focus(), b);
}

TEST_F(InputTest, ClickingAnInactiveWindowActivatesAndFocusesIt) {
  const Hwnd first = popup({0, 0, 100, 100});
  const Hwnd second = popup({200, 0, 300, 100}, 0, Hwnd{}, u"", kTestClass);
  desk_.pump_until_idle();
  ASSERT_EQ(get_active_window(), second);
  script_.clear();
  desk_.mouse_down(MouseButton::left, {10, 10});
  desk_.pump_until_idle();
  EXPECT_EQ(get_active_window(), first);
  EXPECT_EQ(get_focus(), first);
  EXPECT_EQ(script_.ids({WM_MOUSEACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN}, first),
            (std::vector<uint32_t>{WM_MOUSEACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN}));
  const auto activate = script_.only({WM_ACTIVATE}, first);
  EXPECT_EQ(loword(activate[0].wparam), WA_CLICKACTIVE);
  EXPECT_EQ(hwnd_from_lparam(activate[0].lparam), second);
  const auto deactivate = script_.only({WM_ACTIVATE}, second);
  ASSERT_EQ(deactivate.size(), 1u);
  EXPECT_EQ(loword(deactivate[0].wparam), WA_INACTIVE);
}

TEST_F(InputTest, NoActivatePopupsStayInactiveUntilClicked) {
  const Hwnd main = popup({0, 0, 100, 100});
  const Hwnd menu =
      create_window_ex(WS_EX_LAYERED | WS_EX_TOOLWINDOW, kTestClass, u"", WS_POPUP, 0, 0, 10, 10, main, 0, nullptr);
  show_window(menu, SW_SHOWNOACTIVATE);
  EXPECT_TRUE(is_window_visible(menu));
  EXPECT_EQ(get_active_window(), main);
  set_foreground_window(menu);
  EXPECT_EQ(get_active_window(), menu);
  destroy_window(menu);
  EXPECT_EQ(get_active_window(), main) << "activation returns to the owner";
}

TEST_F(InputTest, KeysReachTheFocusWithScanCodesAndKeyState) {
  const Hwnd w = popup({0, 0, 100, 100});
  desk_.pump_until_idle();
  int16_t shift_during_tab = 0;
  script_.on(WM_KEYDOWN, [&](Hwnd, WParam wparam, LParam) -> std::optional<LResult> {
    if (wparam == VK_TAB)
      shift_during_tab = get_key_state(VK_SHIFT);
    return std::nullopt;
  });
  script_.clear();
  desk_.key_down(VK_SHIFT);
  desk_.key_down(VK_TAB);
  desk_.key_up(VK_TAB);
  desk_.key_up(VK_SHIFT);
  desk_.key_down(VK_LEFT);
  desk_.pump_until_idle();
  EXPECT_LT(shift_during_tab, 0) << "state as of the message being handled";
  EXPECT_GE(get_key_state(VK_SHIFT), 0);
  const auto keys = script_.only({WM_KEYDOWN, WM_KEYUP}, w);
  ASSERT_EQ(keys.size(), 5u);
  const auto bits = [](const Recorded& r) { return static_cast<uint32_t>(r.lparam); };
  EXPECT_EQ((bits(keys[1]) >> 16) & 0xFF, 0x0Fu) << "Tab's scan code";
  EXPECT_EQ(bits(keys[2]) >> 30, 3u) << "a release has previous-state and transition set";
  EXPECT_EQ((bits(keys[4]) >> 24) & 1, 1u) << "arrows are extended keys";
}

TEST_F(InputTest, AltF4ClosesTheWindowThroughTheSystemCommand) {
  const Hwnd w = popup({0, 0, 100, 100});
  desk_.pump_until_idle();
  desk_.key_down(VK_MENU);
  desk_.key_down(VK_F4);
  desk_.pump_until_idle();
  EXPECT_EQ(script_.ids({WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE}, w),
            (std::vector<uint32_t>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE}));
  EXPECT_FALSE(is_window(w));
}

TEST_F(InputTest, TypedTextArrivesAsUtf16Units) {
  const Hwnd w = popup({0, 0, 100, 100});
  desk_.pump_until_idle();
  script_.clear();
  desk_.type_text(u"é\U0001F600");
  desk_.pump_until_idle();
  const auto chars = script_.only({WM_CHAR}, w);
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_EQ(chars[0].wparam, 0xE9u);
  EXPECT_EQ(chars[1].wparam, 0xD83Du);
  EXPECT_EQ(chars[2].wparam, 0xDE00u);
}

TEST_F(InputTest, HoverAndLeaveArriveOnceEach) {
  const Hwnd w = popup({0, 0, 100, 100});
  popup({200, 0, 300, 100});
  script_.on(WM_MOUSEMOVE, [](Hwnd h, WParam, LParam) -> std::optional<LResult> {
    track_mouse_event(TrackMouseEvent{TME_HOVER | TME_LEAVE, h, HOVER_DEFAULT});
    return 0;
  });
  desk_.pump_until_idle();
  desk_.mouse_move({10, 10});
  desk_.pump_until_idle();
  script_.clear();
  desk_.advance(milliseconds(399));
  desk_.pump_until_idle();
  EXPECT_TRUE(script_.only({WM_MOUSEHOVER}).empty());
  desk_.advance(milliseconds(1));
  desk_.pump_until_idle();
  const auto hover = script_.only({WM_MOUSEHOVER}, w);
  ASSERT_EQ(hover.size(), 1u);
  EXPECT_EQ(point_from_lparam(hover[0].lparam), (Point{10, 10}));
  desk_.mouse_move({250, 10});
  desk_.mouse_move({260, 10});
  desk_.pump_until_idle();
  EXPECT_EQ(script_.ids({WM_MOUSELEAVE}, w).size(), 1u);
}

TEST_F(InputTest, CursorFollowsTheClassAndTheBorders) {
  const Hwnd w = popup({0, 0, 100, 100});
  script_.on(WM_NCHITTEST, [](Hwnd, WParam, LParam l) -> std::optional<LResult> {
    return get_x_lparam(l) >= 95 ? HTRIGHT : HTCLIENT;
  });
  desk_.mouse_move({50, 50});
  desk_.pump_until_idle();
  EXPECT_EQ(desk_.cursor(), load_cursor(IDC_ARROW));
  desk_.mouse_move({97, 50});
  desk_.pump_until_idle();
  EXPECT_EQ(desk_.cursor(), load_cursor(IDC_SIZEWE));
  EXPECT_EQ(get_cursor(), load_cursor(IDC_SIZEWE));
  (void)w;
}

TEST_F(InputTest, DisabledWindowSwallowsTheMouse) {
  const Hwnd below = popup({0, 0, 100, 100});
  const Hwnd above = popup({0, 0, 100, 100});
  enable_window(above, false);
  desk_.pump_until_idle();
  script_.clear();
  desk_.mouse_down(MouseButton::left, {5, 5});
  desk_.pump_until_idle();
  EXPECT_TRUE(script_.only(kMouse).empty());
  (void)below;
}

TEST_F(InputTest, ClipboardAndImeSpotGoThroughTheBackend) {
  const Hwnd w = popup({0, 0, 100, 100});
  EXPECT_FALSE(get_clipboard_text());
  ASSERT_TRUE(set_clipboard_text(u"Отчёт"));
  EXPECT_EQ(get_clipboard_text(), std::u16string(u"Отчёт"));
  ASSERT_TRUE(set_ime_composition_spot(w, {12, 34}));
  EXPECT_EQ(desk_.ime_spot(w), (Point{12, 34}));
}

}  // namespace
}  // namespace vq::win::testing
