#include "platform/window/screen.h"

#include <gtest/gtest.h>

#include "platform/window/headless_desktop.h"

namespace vq::win {
namespace {

HeadlessConfig two_monitors() {
  HeadlessConfig config;
  config.monitors = {MonitorConfig{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}},
                     MonitorConfig{Rect{1920, -200, 3200, 824}, Rect{1920, -200, 3200, 824}}};
  config.dpi = 144;
  return config;
}

TEST(Screen, FindsMonitorsByPointRectAndFallback) {
  HeadlessDesktop desk(two_monitors());
  struct Case {
    const char* name;
    Point p;
    uint32_t flags;
    uint32_t expected;  // index + 1, 0 for none
  } cases[] = {
      {"primary", {10, 10}, MONITOR_DEFAULTTONULL, 1},
      {"secondary above the primary's top", {2000, -100}, MONITOR_DEFAULTTONULL, 2},
      {"off screen, none", {5000, 0}, MONITOR_DEFAULTTONULL, 0},
      {"off screen, nearest", {5000, 0}, MONITOR_DEFAULTTONEAREST, 2},
      {"off screen, primary", {5000, 0}, MONITOR_DEFAULTTOPRIMARY, 1},
      {"below the secondary, nearest", {2500, 1500}, MONITOR_DEFAULTTONEAREST, 2},
      {"below both, nearest by distance", {2500, 2000}, MONITOR_DEFAULTTONEAREST, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(monitor_from_point(c.p, c.flags).index_plus_one, c.expected);
  }
  EXPECT_EQ(monitor_from_rect({1800, 0, 2100, 100}, MONITOR_DEFAULTTONULL).index_plus_one, 2u) << "larger overlap";
  MonitorInfo info;
  ASSERT_TRUE(get_monitor_info(Monitor{1}, &info));
  EXPECT_EQ(info.work, (Rect{0, 0, 1920, 1040}));
  EXPECT_EQ(info.flags, MONITORINFOF_PRIMARY);
  ASSERT_TRUE(get_monitor_info(Monitor{2}, &info));
  EXPECT_EQ(info.flags, 0u);
  EXPECT_FALSE(get_monitor_info(Monitor{3}, &info));
}

TEST(Screen, MetricsAndDpiComeFromTheDesktop) {
  HeadlessDesktop desk(two_monitors());
  EXPECT_EQ(get_system_metrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(get_system_metrics(SM_XVIRTUALSCREEN), 0);
  EXPECT_EQ(get_system_metrics(SM_YVIRTUALSCREEN), -200);
  EXPECT_EQ(get_system_metrics(SM_CXVIRTUALSCREEN), 3200);
  EXPECT_EQ(get_system_metrics(SM_CYVIRTUALSCREEN), 1280);
  EXPECT_EQ(get_system_metrics(SM_CMONITORS), 2);
  EXPECT_EQ(get_system_dpi(), 144);
  uint32_t x = 0;
  uint32_t y = 0;
  ASSERT_TRUE(get_dpi_for_monitor(Monitor{2}, &x, &y));
  EXPECT_EQ(x, 144u);
  EXPECT_EQ(y, 144u);
}

}  // namespace
}  // namespace vq::win
