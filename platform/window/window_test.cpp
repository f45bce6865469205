#include <gtest/gtest.h>

#include "platform/window/errors.h"
#include "platform/window/input.h"
#include "platform/window/window_test_support.h"

namespace vq::win::testing {
namespace {

using WindowTest = DesktopTest;

TEST_F(WindowTest, CreationSendsItsMessagesAndCanBeAborted) {
  struct Case {
    const char* name;
    uint32_t refuse;  // WM_NCCREATE answered 0 or WM_CREATE answered -1; 0 for none
    LResult answer;
    std::vector<uint32_t> expected;
    bool created;
  } cases[] = {
      {"normal", 0, 0, {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}, true},
      {"nccreate refuses", WM_NCCREATE, 0, {WM_NCCREATE, WM_NCDESTROY}, false},
      {"create aborts", WM_CREATE, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script_.clear();
    script_.on(WM_NCCREATE, [&](Hwnd, WParam, LParam l) -> std::optional<LResult> {
      EXPECT_EQ(reinterpret_cast<const CreateStruct*>(l)->create_params, &script_);
      if (c.refuse == WM_NCCREATE)
        return c.answer;
      return std::nullopt;
    });
    script_.on(WM_CREATE, [&](Hwnd, WParam, LParam) -> std::optional<LResult> {
      if (c.refuse == WM_CREATE)
        return c.answer;
      return std::nullopt;
    });
    const Hwnd h = create_window_ex(0, kTestClass, u"t", WS_POPUP, 10, 20, 30, 40, Hwnd{}, 0, &script_);
    EXPECT_EQ(static_cast<bool>(h), c.created);
    EXPECT_EQ(script_.ids({WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_DESTROY, WM_NCDESTROY}), c.expected);
    if (c.created) {
      const auto sizes = script_.only({WM_SIZE});
      EXPECT_EQ(sizes[0].lparam, make_lparam(30, 40));
    }
  }
}

TEST_F(WindowTest, DestroyingAnOwnerDestroysItsPopupFirstAndChildrenInTreeOrder) {
  const Hwnd owner = popup({0, 0, 100, 100});
  const Hwnd owned = popup({10, 10, 50, 50}, 0, owner);
  const Hwnd kid = child(owner, {0, 0, 10, 10});
  script_.clear();
  ASSERT_TRUE(destroy_window(owner));
  std::vector<std::pair<Hwnd, uint32_t>> order;
  for (const Recorded& r : script_.only({WM_DESTROY, WM_NCDESTROY}))
    order.emplace_back(r.hwnd, r.message);
  const std::vector<std::pair<Hwnd, uint32_t>> expected{{owned, WM_DESTROY}, {owned, WM_NCDESTROY},
                                                        {owner, WM_DESTROY}, {kid, WM_DESTROY},
                                                        {kid, WM_NCDESTROY}, {owner, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(is_window(owned));
  EXPECT_FALSE(is_window(kid));
}

TEST_F(WindowTest, WindowStaysUsableDuringItsDestructionMessages) {
  const Hwnd w = popup({0, 0, 10, 10});
  set_window_long_ptr(w, GWL_USERDATA, 1234);
  intptr_t seen = 0;
  script_.on(WM_NCDESTROY, [&](Hwnd h, WParam, LParam) -> std::optional<LResult> {
    seen = get_window_long_ptr(h, GWL_USERDATA);
    return std::nullopt;
  });
  destroy_window(w);
  EXPECT_EQ(seen, 1234);
}

TEST_F(WindowTest, StaleHandleFailsEvenAfterItsSlotIsReused) {
  const Hwnd old = popup({0, 0, 10, 10});
  ASSERT_TRUE(destroy_window(old));
  const Hwnd fresh = popup({0, 0, 10, 10});
  ASSERT_TRUE(is_window(fresh));
  EXPECT_NE(old, fresh);
  EXPECT_FALSE(is_window(old));
  EXPECT_FALSE(post_message(old, WM_USER, 0, 0));
  EXPECT_EQ(send_message(old, WM_USER, 0, 0), 0);
  EXPECT_EQ(get_last_error(), ERROR_INVALID_WINDOW_HANDLE);
  Rect r;
  EXPECT_FALSE(get_window_rect(old, &r));
  EXPECT_EQ(set_window_long_ptr(old, GWL_USERDATA, 5), 0);
  EXPECT_EQ(get_window_long_ptr(fresh, GWL_USERDATA), 0);
  EXPECT_FALSE(show_window(old, SW_SHOW));
  EXPECT_FALSE(set_focus(old));
  EXPECT_FALSE(destroy_window(old));
}

TEST_F(WindowTest, ParentOfAPopupIsItsOwnerAndOfAChildItsParent) {
  const Hwnd top = popup({0, 0, 100, 100});
  const Hwnd kid = child(top, {5, 5, 20, 20});
  const Hwnd owned = popup({0, 0, 10, 10}, 0, kid);  // the owner is the top-level window of the given one
  EXPECT_EQ(get_parent(kid), top);
  EXPECT_EQ(get_parent(owned), top);
  EXPECT_EQ(get_window(owned, GW_OWNER), top);
  EXPECT_FALSE(get_window(kid, GW_OWNER));
  EXPECT_FALSE(get_parent(top));
}

TEST_F(WindowTest, LongsHoldUserDataAndStyles) {
  const Hwnd w =
      create_window_ex(WS_EX_LAYERED, kTestClass, u"", WS_POPUP | WS_CAPTION, 0, 0, 1, 1, Hwnd{}, 0, nullptr);
  EXPECT_EQ(get_window_long_ptr(w, GWL_USERDATA), 0);
  EXPECT_EQ(set_window_long_ptr(w, GWL_USERDATA, -5), 0);
  EXPECT_EQ(get_window_long_ptr(w, GWL_USERDATA), -5);
  const auto style = static_cast<uint32_t>(get_window_long_ptr(w, GWL_STYLE));
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  set_window_long_ptr(w, GWL_STYLE, style & ~WS_CAPTION);
  EXPECT_EQ(static_cast<uint32_t>(get_window_long_ptr(w, GWL_STYLE)) & WS_CAPTION, 0u);
  EXPECT_EQ(static_cast<uint32_t>(get_window_long_ptr(w, GWL_EXSTYLE)), WS_EX_LAYERED);
  EXPECT_EQ(get_window_long_ptr(w, 99), 0);
  EXPECT_EQ(get_last_error(), ERROR_INVALID_INDEX);
}

TEST_F(WindowTest, ClassesAreNamedIgnoringCaseAndRegisteredOnce) {
  EXPECT_FALSE(register_class(WndClass{0, &def_window_proc, {}, u"testwindow"}));
  EXPECT_EQ(get_last_error(), ERROR_CLASS_ALREADY_EXISTS);
  EXPECT_TRUE(register_class(WndClass{0, &def_window_proc, {}, u"Plain"}));
  EXPECT_FALSE(create_window_ex(0, u"Missing", u"", WS_POPUP, 0, 0, 1, 1, Hwnd{}, 0, nullptr));
  EXPECT_EQ(get_last_error(), ERROR_CANNOT_FIND_WND_CLASS);
  const Hwnd w = create_window_ex(0, u"PLAIN", u"", WS_POPUP, 0, 0, 1, 1, Hwnd{}, 0, nullptr);
  char16_t name[32];
  EXPECT_EQ(get_class_name(w, name, 32), 5);
  EXPECT_EQ(std::u16string(name), u"Plain");
}

TEST_F(WindowTest, FindWindowMatchesClassAndTitleIgnoringCase) {
  const Hwnd hidden = create_window_ex(0, kTestClass, u"Main Window", WS_POPUP, 0, 0, 1, 1, Hwnd{}, 0, nullptr);
  create_window_ex(0, kTestClass, u"Main Window", WS_POPUP, 0, 0, 1, 1, HWND_MESSAGE, 0, nullptr);
  EXPECT_EQ(find_window(u"TESTWINDOW", nullptr), hidden);
  EXPECT_EQ(find_window(nullptr, u"main window"), hidden);
  EXPECT_FALSE(find_window(kTestClass, u"Other"));
  EXPECT_FALSE(find_window(kDoubleClickClass, nullptr));
  char16_t title[8];
  EXPECT_EQ(get_window_text(hidden, title, 8), 7);
  EXPECT_EQ(std::u16string(title), u"Main Wi");
}

TEST_F(WindowTest, ChildCoordinatesMapThroughTheirParents) {
  const Hwnd top = popup({100, 50, 400, 300});
  const Hwnd kid = child(top, {10, 20, 110, 120});
  const Hwnd grandchild = child(kid, {5, 5, 25, 25});
  Rect r;
  ASSERT_TRUE(get_window_rect(grandchild, &r));
  EXPECT_EQ(r, (Rect{115, 75, 135, 95}));
  ASSERT_TRUE(get_client_rect(grandchild, &r));
  EXPECT_EQ(r, (Rect{0, 0, 20, 20}));
  Point p{1, 2};
  client_to_screen(grandchild, &p);
  EXPECT_EQ(p, (Point{116, 77}));
  screen_to_client(top, &p);
  EXPECT_EQ(p, (Point{16, 27}));
  Point pts[2] = {{0, 0}, {-3, 4}};
  const int32_t packed = map_window_points(kid, top, pts, 2);
  EXPECT_EQ(pts[1], (Point{7, 24}));
  EXPECT_EQ(get_x_lparam(packed), 10);
  EXPECT_EQ(get_y_lparam(packed), 20);
  EXPECT_EQ(window_from_point({117, 77}), grandchild);
  EXPECT_EQ(window_from_point({112, 72}), kid);
  EXPECT_EQ(window_from_point({399, 299}), top);
  EXPECT_FALSE(window_from_point({400, 300}));
}

TEST_F(WindowTest, ZOrderKeepsTopmostFirstAndOwnedWindowsAboveOwners) {
  const Rect everywhere{0, 0, 100, 100};
  const Hwnd owner = popup(everywhere);
  const Hwnd owned = popup(everywhere, 0, owner);
  const Hwnd other = popup(everywhere);
  EXPECT_EQ(window_from_point({1, 1}), other);
  set_window_pos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(window_from_point({1, 1}), owned) << "raising the owner brings its pop-up along in front";
  set_window_pos(other, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  set_window_pos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(window_from_point({1, 1}), other) << "a topmost window stays in front";
  EXPECT_NE(get_window_long_ptr(other, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  set_window_pos(other, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(get_window_long_ptr(other, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  EXPECT_EQ(window_from_point({1, 1}), owned);
  show_window(owned, SW_HIDE);
  EXPECT_EQ(window_from_point({1, 1}), owner);
}

TEST_F(WindowTest, SetWindowPosReportsMovesAndSizes) {
  const Hwnd w = popup({0, 0, 10, 10});
  struct Case {
    const char* name;
    Rect target;
    uint32_t flags;
    std::vector<uint32_t> expected;
    Rect result;
  } cases[] = {
      {"move", {5, 6, 0, 0}, SWP_NOSIZE, {WM_MOVE}, {5, 6, 15, 16}},
      {"size", {0, 0, 20, 30}, SWP_NOMOVE, {WM_SIZE}, {5, 6, 25, 36}},
      {"both", {1, 1, 3, 3}, 0, {WM_MOVE, WM_SIZE}, {1, 1, 4, 4}},
      {"unchanged", {1, 1, 3, 3}, 0, {}, {1, 1, 4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script_.clear();
    ASSERT_TRUE(set_window_pos(w, Hwnd{}, c.target.left, c.target.top, c.target.right, c.target.bottom,
                               c.flags | SWP_NOZORDER));
    EXPECT_EQ(script_.ids({WM_MOVE, WM_SIZE}, w), c.expected);
    Rect r;
    get_window_rect(w, &r);
    EXPECT_EQ(r, c.result);
  }
}

TEST_F(WindowTest, MaximiseFillsTheWorkAreaAsTheWindowAdjustsIt) {
  const Hwnd w = popup({100, 100, 400, 300});
  script_.on(WM_GETMINMAXINFO, [](Hwnd, WParam, LParam l) -> std::optional<LResult> {
    auto* mmi = reinterpret_cast<MinMaxInfo*>(l);
    mmi->max_size.x -= 100;  // a window may keep part of the work area free
    return 0;
  });
  script_.clear();
  show_window(w, SW_MAXIMIZE);
  EXPECT_TRUE(is_zoomed(w));
  Rect r;
  get_window_rect(w, &r);
  EXPECT_EQ(r, (Rect{0, 0, 1180, 760}));
  const auto sizes = script_.only({WM_SIZE}, w);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].wparam, SIZE_MAXIMIZED);
  send_message(w, WM_SYSCOMMAND, SC_RESTORE, 0);
  get_window_rect(w, &r);
  EXPECT_EQ(r, (Rect{100, 100, 400, 300}));
  send_message(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(is_iconic(w));
  EXPECT_FALSE(window_from_point({150, 150}));
  get_client_rect(w, &r);
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(script_.only({WM_SIZE}, w).back().wparam, SIZE_MINIMIZED);
  send_message(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(is_window(w));
}

TEST_F(WindowTest, RegionClipsMouseHits) {
  const Hwnd w = popup({0, 0, 100, 100});
  ASSERT_TRUE(set_window_rgn(w, Region::round_rect({0, 0, 100, 100}, 40, 40), false));
  EXPECT_FALSE(window_from_point({1, 1}));
  EXPECT_EQ(window_from_point({50, 1}), w);
  EXPECT_EQ(window_from_point({1, 50}), w);
  EXPECT_FALSE(window_from_point({98, 98}));
  set_window_rgn(w, std::nullopt, false);
  EXPECT_EQ(window_from_point({1, 1}), w);
}

TEST_F(WindowTest, DisabledWindowLosesFocusAndCannotTakeIt) {
  const Hwnd w = popup({0, 0, 10, 10});
  ASSERT_EQ(get_focus(), w);
  EXPECT_FALSE(enable_window(w, false));
  EXPECT_FALSE(get_focus());
  EXPECT_FALSE(set_focus(w));
  EXPECT_FALSE(get_focus());
  EXPECT_TRUE(enable_window(w, true));
  EXPECT_EQ(script_.ids({WM_ENABLE}, w).size(), 2u);
}

}  // namespace
}  // namespace vq::win::testing
