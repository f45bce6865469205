#include <gtest/gtest.h>

#include <algorithm>

#include <X11/Xatom.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/process/missing_tool_test_support.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/paint.h"
#include "platform/window/x11/x11_test_fixture.h"

namespace vq::win::x11::testing {
namespace {

constexpr uint32_t kDesktop = 0xFF203040;
constexpr int kWidth = 640;
constexpr int kHeight = 400;

// One scene drawn on either desktop: an opaque window of four colours, a
// window with rounded corners, a layered window whose transparent border
// shows what lies below, and a window that never got a frame.
struct Scene {
  Hwnd quadrants;
  Hwnd rounded;
  Hwnd layered;
  Hwnd blank;
};

void present_solid(Hwnd h, int w, int hgt, const std::function<uint32_t(int, int)>& colour) {
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * hgt);
  for (int y = 0; y < hgt; ++y) {
    for (int x = 0; x < w; ++x)
      pixels[static_cast<size_t>(y) * w + x] = colour(x, y);
  }
  const FrameView frame{reinterpret_cast<uint8_t*>(pixels.data()), w, hgt, w * 4};
  if (get_window_long_ptr(h, GWL_EXSTYLE) & WS_EX_LAYERED)
    update_layered_window(h, frame, static_cast<uint8_t>(get_window_long_ptr(h, GWL_USERDATA)));
  else
    present_frame(h, frame, Rect{0, 0, w, hgt});
}

Scene build_scene(uint8_t layered_alpha) {
  Scene s;
  auto popup = [](uint32_t ex, Rect r) {
    return create_window_ex(ex, kTestClass, u"", WS_POPUP, r.left, r.top, r.width(), r.height(), Hwnd{}, 0, nullptr);
  };
  s.quadrants = popup(0, {40, 30, 240, 190});
  s.rounded = popup(0, {300, 40, 460, 160});
  s.layered = popup(WS_EX_LAYERED, {180, 150, 380, 270});
  s.blank = popup(0, {500, 200, 600, 300});
  set_window_long_ptr(s.layered, GWL_USERDATA, layered_alpha);
  set_window_rgn(s.rounded, Region::round_rect(Rect{0, 0, 160, 120}, 40, 40), false);
  for (Hwnd h : {s.quadrants, s.rounded, s.blank, s.layered})
    show_window(h, SW_SHOWNOACTIVATE);
  present_solid(s.quadrants, 200, 160, [](int x, int y) {
    return x < 100 ? (y < 80 ? 0xFFE03030u : 0xFF30C040u) : (y < 80 ? 0xFF3050E0u : 0xFFF0D020u);
  });
  present_solid(s.rounded, 160, 120, [](int, int) { return 0xFFC020C0u; });
  present_solid(s.layered, 200, 120, [](int x, int y) {
    const bool inside = x >= 20 && x < 180 && y >= 20 && y < 100;
    return inside ? 0xFFF08020u : 0u;
  });
  return s;
}

struct Probe {
  const char* name;
  Point at;
};

const Probe kProbes[] = {
    {"desktop", {10, 10}},
    {"red quadrant", {60, 50}},
    {"green quadrant", {60, 150}},
    {"blue quadrant", {200, 50}},
    {"yellow quadrant left of the layered window", {190, 140}},
    {"rounded window inside", {380, 100}},
    {"rounded window's cut corner", {301, 41}},
    {"layered border over the yellow quadrant", {190, 160}},
    {"layered border over the desktop", {370, 260}},
    {"layered window's opaque middle", {280, 210}},
    {"window without a frame", {550, 250}},
};

Image headless_picture(uint8_t layered_alpha) {
  HeadlessConfig config;
  config.monitors = {MonitorConfig{Rect{0, 0, kWidth, kHeight}, Rect{0, 0, kWidth, kHeight}}};
  config.desktop_color = kDesktop;
  HeadlessDesktop desk(config);
  WindowScript script;
  build_scene(layered_alpha);
  desk.pump_until_idle();
  if (const char* keep = std::getenv("VQ_KEEP_PICTURES"))
    desk.save_screen_png(std::string(keep) + "/headless.png");
  return desk.capture_screen();
}

int channel_distance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift : {0, 8, 16}) {
    const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    worst = std::max(worst, d);
  }
  return worst;
}

class X11PictureTest : public X11Test {
 protected:
  XvfbServer::Options server_options() override { return XvfbServer::Options{kWidth, kHeight, {}}; }
  void prepare_server(Display* peer) override {
    const Window root = DefaultRootWindow(peer);
    XSetWindowBackground(peer, root, kDesktop & 0xFFFFFF);
    XClearWindow(peer, root);
  }
  Image x11_picture(uint8_t layered_alpha) {
    build_scene(layered_alpha);
    pump();
    if (const char* keep = std::getenv("VQ_KEEP_PICTURES"))
      write_png(desk_->capture_screen(), true, std::string(keep) + "/x11.png");
    return desk_->capture_screen();
  }
  void expect_same(const Image& x, const Image& headless, int tolerance) {
    ASSERT_EQ(x.width, headless.width);
    ASSERT_EQ(x.height, headless.height);
    for (const Probe& p : kProbes) {
      SCOPED_TRACE(p.name);
      const uint32_t want = headless.at(p.at.x, p.at.y) | 0xFF000000;
      const uint32_t got = x.at(p.at.x, p.at.y);
      EXPECT_LE(channel_distance(got, want), tolerance) << std::hex << "x11 " << got << " headless " << want;
    }
  }
};

TEST_F(X11PictureTest, TheRootWindowShowsTheHeadlessPicture) {
  // Fully opaque and fully transparent layered pixels look the same with or
  // without a compositor.
  const Image x = x11_picture(255);
  script_.reset();
  desk_.reset();
  const Image headless = headless_picture(255);
  expect_same(x, headless, 0);
}

// Without a compositor a shadow (pixels of part alpha in the shadow's grey)
// cannot blend: it is left out rather than painted opaque over what lies
// below, the text of a list; the opaque content and its nearly opaque
// edge stay.
TEST_F(X11PictureTest, WithoutACompositorAShadowIsLeftOutNotPaintedOpaque) {
  const Hwnd below = create_window_ex(0, kTestClass, u"", WS_POPUP, 40, 30, 200, 160, Hwnd{}, 0, nullptr);
  const Hwnd shadowed =
      create_window_ex(WS_EX_LAYERED, kTestClass, u"", WS_POPUP, 100, 60, 120, 80, Hwnd{}, 0, nullptr);
  set_window_long_ptr(shadowed, GWL_USERDATA, 255);
  for (Hwnd h : {below, shadowed})
    show_window(h, SW_SHOWNOACTIVATE);
  present_solid(below, 200, 160, [](int, int) { return 0xFF30C040u; });
  // A ring of shadow 20 pixels wide at 0xB4 alpha (the framework's shadow
  // colour, premultiplied), an edge at 0xF8, then opaque content.
  present_solid(shadowed, 120, 80, [](int x, int y) {
    const int edge = std::min({x, y, 119 - x, 79 - y});
    if (edge < 20)
      return 0xB44A4A4Au;
    return edge < 22 ? 0xF8E07818u : 0xFFF08020u;
  });
  pump();
  const Image x = desk_->capture_screen();
  EXPECT_EQ(x.at(110, 70), 0xFF30C040u) << "the window below shows through the shadow";
  EXPECT_EQ(x.at(160, 100), 0xFFF08020u) << "the content";
  EXPECT_NE(x.at(121, 100), 0xFF30C040u) << "its nearly opaque edge";
}

// Plain XPutImage where the server offers no shared memory.
class X11PictureWithoutShmTest : public X11PictureTest {
 protected:
  XvfbServer::Options server_options() override {
    return XvfbServer::Options{kWidth, kHeight, {"-extension", "MIT-SHM"}};
  }
};

TEST_F(X11PictureWithoutShmTest, TheRootWindowShowsTheHeadlessPicture) {
  const Image x = x11_picture(255);
  script_.reset();
  desk_.reset();
  expect_same(x, headless_picture(255), 0);
}

// With a compositor, half-transparent layered windows blend as on the
// headless desktop.
class X11CompositedPictureTest : public X11PictureTest {
 protected:
  void prepare_server(Display* peer) override {
    // Drawn before the X11 desktop is installed: one backend at a time.
    headless_ = headless_picture(128);
    X11PictureTest::prepare_server(peer);
    if (!program_exists("xcompmgr"))
      return;
    // A compositor paints the desktop from the root's background pixmap.
    const Window root = DefaultRootWindow(peer);
    Pixmap tile = XCreatePixmap(peer, root, 1, 1, static_cast<unsigned>(DefaultDepth(peer, DefaultScreen(peer))));
    GC gc = XCreateGC(peer, tile, 0, nullptr);
    XSetForeground(peer, gc, kDesktop & 0xFFFFFF);
    XFillRectangle(peer, tile, gc, 0, 0, 1, 1);
    XFreeGC(peer, gc);
    XChangeProperty(peer, root, XInternAtom(peer, "_XROOTPMAP_ID", False), XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&tile), 1);
    XSync(peer, False);
    compositor_ = ::fork();
    if (compositor_ == 0) {
      ::setenv("DISPLAY", DisplayString(peer), 1);
      ::execlp("xcompmgr", "xcompmgr", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const Atom cm = XInternAtom(peer, "_NET_WM_CM_S0", False);
    for (int i = 0; i < 500 && XGetSelectionOwner(peer, cm) == None; ++i)
      ::poll(nullptr, 0, 10);
    composited_ = XGetSelectionOwner(peer, cm) != None;
  }
  void TearDown() override {
    X11PictureTest::TearDown();
    if (compositor_ > 0) {
      ::kill(compositor_, SIGTERM);
      ::waitpid(compositor_, nullptr, 0);
    }
  }
  pid_t compositor_ = -1;
  bool composited_ = false;
  Image headless_;
};

TEST_F(X11CompositedPictureTest, HalfTransparentLayeredWindowsBlendLikeTheHeadlessOnes) {
  if (!composited_)
    VQ_SKIP_MISSING_TOOL() << "no compositor (Debian package xcompmgr)";
  const Image& headless = headless_;
  build_scene(128);
  pump();
  // The compositor paints on its own time: wait (bounded) until it has.
  const Point middle{280, 210};
  Image x = desk_->capture_screen();
  for (int i = 0; i < 300 && channel_distance(x.at(middle.x, middle.y), headless.at(middle.x, middle.y)) > 3; ++i) {
    ::poll(nullptr, 0, 10);
    x = desk_->capture_screen();
  }
  if (const char* keep = std::getenv("VQ_KEEP_PICTURES"))
    write_png(x, true, std::string(keep) + "/x11-composited.png");
  expect_same(x, headless, 3);
}

}  // namespace
}  // namespace vq::win::x11::testing
