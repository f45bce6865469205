#include <gtest/gtest.h>

#include "platform/window/screen.h"
#include "platform/window/x11/x11_screen.h"
#include "platform/window/x11/x11_test_fixture.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

namespace vq::win::x11::testing {
namespace {

TEST(X11ScreenDpi, XftDpiIsReadFromTheResourceText) {
  struct Case {
    const char* name;
    const char* resources;
    std::optional<int32_t> dpi;
  };
  const Case cases[] = {
      {"whole number", "Xcursor.size:\t24\nXft.dpi:\t144\n", 144},
      {"fraction rounds", "Xft.dpi: 120.4\n", 120},
      {"last line without newline", "Xft.antialias:\t1\nXft.dpi:\t192", 192},
      {"absent", "Xft.antialias:\t1\n", std::nullopt},
      {"not a number", "Xft.dpi:\tlarge\n", std::nullopt},
      {"absurd", "Xft.dpi:\t100000\n", std::nullopt},
      {"another resource of similar name", "Xft.dpix:\t144\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(xft_dpi(c.resources), c.dpi);
  }
}

void set_resources(Display* peer, const std::string& text) {
  XChangeProperty(peer, DefaultRootWindow(peer), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  XSync(peer, False);
}

class X11ScreenTest : public X11Test {
 protected:
  void prepare_server(Display* peer) override {
    const Window root = DefaultRootWindow(peer);
    set_resources(peer, "Xft.dpi:\t144\n");
    const long desktop = 0;
    const long work[4] = {0, 30, 1024, 700};
    XChangeProperty(peer, root, XInternAtom(peer, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&desktop), 1);
    XChangeProperty(peer, root, XInternAtom(peer, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(work), 4);
    XRRMonitorInfo* right = XRRAllocateMonitor(peer, 0);
    right->name = XInternAtom(peer, "RIGHT", False);
    right->primary = True;
    right->x = 512;
    right->width = 512;
    right->height = 768;
    right->mwidth = 135;
    right->mheight = 203;
    XRRSetMonitor(peer, root, right);
    XRRFreeMonitors(right);
  }
};

TEST_F(X11ScreenTest, MonitorsWorkAreasAndDpiComeFromTheServer) {
  const ScreenConfig config = desk_->screen();
  ASSERT_GE(config.monitors.size(), 2u);
  EXPECT_EQ(config.monitors[0].bounds, (Rect{512, 0, 1024, 768})) << "the primary comes first";
  EXPECT_EQ(config.monitors[0].work, (Rect{512, 30, 1024, 730})) << "less what the work area leaves out";
  EXPECT_EQ(config.dpi, 144);
  EXPECT_EQ(get_system_dpi(), 144);
  MonitorInfo info;
  ASSERT_TRUE(get_monitor_info(monitor_from_point(Point{700, 100}, MONITOR_DEFAULTTONULL), &info));
  EXPECT_EQ(info.flags, MONITORINFOF_PRIMARY);
  // Changes on the server reach the layer.
  set_resources(peer_, "Xft.dpi:\t120\n");
  pump();
  EXPECT_EQ(get_system_dpi(), 120);
}

class X11DpiOverrideTest : public X11ScreenTest {
 protected:
  X11Config desktop_config() override {
    X11Config config;
    config.dpi = 192;
    return config;
  }
};

TEST_F(X11DpiOverrideTest, TheOverrideWinsOverXftDpi) {
  EXPECT_EQ(get_system_dpi(), 192);
  set_resources(peer_, "Xft.dpi:\t96\n");
  pump();
  EXPECT_EQ(get_system_dpi(), 192);
}

}  // namespace
}  // namespace vq::win::x11::testing
