#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/window/message_loop.h"
#include "platform/window/paint.h"
#include "platform/window/x11/x11_test_fixture.h"

#include <X11/extensions/XRes.h>

namespace vq::win::x11::testing {
namespace {

class X11LifetimeTest : public X11Test {
 protected:
  X11Config desktop_config() override {
    X11Config config;
    config.log = [this](std::u16string_view line) { lines_.emplace_back(line); };
    return config;
  }
  std::vector<std::u16string> lines_;
};

// Server resources our client holds, by type name.
std::map<std::string, int> resources_of(Display* peer, Window one_of_ours) {
  std::map<std::string, int> out;
  int count = 0;
  XResClient* clients = nullptr;
  if (!XResQueryClients(peer, &count, &clients))
    return out;
  XID base = 0;
  for (int i = 0; i < count; ++i) {
    if ((one_of_ours & ~clients[i].resource_mask) == clients[i].resource_base)
      base = clients[i].resource_base;
  }
  XFree(clients);
  int types = 0;
  XResType* list = nullptr;
  if (base == 0 || !XResQueryClientResources(peer, base, &types, &list))
    return out;
  for (int i = 0; i < types; ++i) {
    char* name = XGetAtomName(peer, list[i].resource_type);
    out[name] = static_cast<int>(list[i].count);
    XFree(name);
  }
  XFree(list);
  return out;
}

TEST_F(X11LifetimeTest, ClosedWindowsLeaveNoServerResourcesBehind) {
  const Hwnd main = make(WS_POPUP | WS_VISIBLE, 0, {10, 10, 400, 300});
  set_cursor(load_cursor(IDC_IBEAM));
  set_cursor(load_cursor(IDC_ARROW));
  pump();
  const std::map<std::string, int> before = resources_of(peer_, xid(main));
  ASSERT_FALSE(before.empty());
  std::vector<uint32_t> pixels(200 * 150, 0x80336699);
  const FrameView frame{reinterpret_cast<uint8_t*>(pixels.data()), 200, 150, 800};
  for (int round = 0; round < 3; ++round) {
    const Hwnd opaque = make(WS_POPUP | WS_VISIBLE, 0, {20, 20, 220, 170}, main);
    present_frame(opaque, frame, Rect{0, 0, 200, 150});
    const Hwnd child = create_window_ex(0, kTestClass, u"", WS_CHILD | WS_VISIBLE, 5, 5, 50, 50, opaque, 0, nullptr);
    present_frame(child, frame, Rect{0, 0, 50, 50});
    const Hwnd menu = make(WS_POPUP, WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, {50, 50, 250, 200}, main);
    update_layered_window(menu, frame, 255);
    show_window(menu, SW_SHOWNOACTIVATE);
    set_foreground_window(menu);
    set_cursor(load_cursor(IDC_IBEAM));
    pump();
    EXPECT_GT(resources_of(peer_, xid(main))["WINDOW"], before.at("WINDOW"));
    destroy_window(menu);
    destroy_window(opaque);
    set_cursor(load_cursor(IDC_ARROW));
    pump();
  }
  EXPECT_EQ(resources_of(peer_, xid(main)), before);
}

// Another client destroys our windows (xdotool's windowclose): each is told
// and hidden; by default it goes, and one that stays gets a new X window when
// shown again, the sub-window's with it.
TEST_F(X11LifetimeTest, AWindowAnotherClientDestroysIsToldAndCanBeShownAgain) {
  const Hwnd kept = make(WS_POPUP | WS_VISIBLE, 0, {10, 10, 400, 300});
  const Hwnd child = create_window_ex(0, kTestClass, u"", WS_CHILD | WS_VISIBLE, 5, 5, 50, 50, kept, 0, nullptr);
  script_->on(WM_NATIVEDESTROYED, [kept](Hwnd h, WParam, LParam) -> std::optional<LResult> {
    if (h == kept)
      return 0;
    return std::nullopt;
  });
  pump();
  const Window old_kept = xid(kept);
  ASSERT_NE(old_kept, 0u);
  ASSERT_NE(xid(child), 0u);
  const std::map<std::string, int> before = resources_of(peer_, old_kept);
  const Hwnd gone = make(WS_POPUP | WS_VISIBLE, 0, {450, 10, 650, 200});
  pump();
  script_->clear();
  XDestroyWindow(peer_, old_kept);
  XDestroyWindow(peer_, xid(gone));
  XSync(peer_, False);
  pump();
  EXPECT_EQ(script_->ids({WM_NATIVEDESTROYED}, kept).size(), 1u);
  EXPECT_EQ(script_->ids({WM_NATIVEDESTROYED}, gone).size(), 1u);
  EXPECT_FALSE(is_window(gone)) << "the default handling lets the window go";
  ASSERT_TRUE(is_window(kept));
  EXPECT_FALSE(is_window_visible(kept)) << "nothing shows it any more";
  EXPECT_EQ(xid(kept), 0u);
  EXPECT_EQ(xid(child), 0u);
  EXPECT_TRUE(script_->only({WM_NATIVEDESTROYED}, child).empty()) << "a sub-window goes with its window";
  show_window(kept, SW_SHOW);
  pump();
  const Window again = xid(kept);
  ASSERT_NE(again, 0u);
  EXPECT_NE(again, old_kept);
  EXPECT_NE(xid(child), 0u);
  EXPECT_EQ(attributes(again).map_state, IsViewable);
  EXPECT_EQ(resources_of(peer_, again), before) << "the client's resources of the old windows went with them";
}

TEST_F(X11LifetimeTest, ALostDisplayEndsTheMessageLoopWithALogLine) {
  make(WS_POPUP | WS_VISIBLE, 0, {10, 10, 400, 300});
  pump();
  // A guard against a hang, not part of the ordering: the loop must end long before.
  const uint32_t thread = get_current_thread_id();
  std::mutex mu;
  std::condition_variable done_cv;
  bool done = false;
  std::thread guard([&] {
    std::unique_lock lock(mu);
    if (!done_cv.wait_for(lock, std::chrono::seconds(30), [&] { return done; }))
      post_thread_message(thread, WM_QUIT, 99, 0);
  });
  server_->kill_now();
  const int32_t code = MessageLoop{}.run();
  {
    std::lock_guard lock(mu);
    done = true;
  }
  done_cv.notify_one();
  guard.join();
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(desk_->connection_lost());
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_NE(lines_[0].find(u"Lost the connection to X display"), std::u16string::npos);
  EXPECT_TRUE(desk_->event_fds().empty()) << "nothing left to poll: no busy loop";
  // Windows still work as the layer's own, and nested loops end too.
  const Hwnd later = make(WS_POPUP | WS_VISIBLE, 0, {10, 10, 100, 100});
  EXPECT_TRUE(is_window(later));
  EXPECT_EQ(MessageLoop{}.run(), 1);
}

}  // namespace
}  // namespace vq::win::x11::testing
