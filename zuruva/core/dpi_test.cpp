#include "zuruva/core/dpi.h"

#include <gtest/gtest.h>

#include "platform/window/headless_desktop.h"

namespace zuruva {
namespace {

int g_aware_calls = 0;
int g_fake_dpi = 144;
bool CountingAware(int) {
  ++g_aware_calls;
  return true;
}
bool RefusingAware(int) {
  ++g_aware_calls;
  return false;
}
std::optional<int> FakeDpi() { return g_fake_dpi; }

class DpiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDpiStateForTesting();
    g_aware_calls = 0;
  }
  void TearDown() override {
    SetDpiSystemHooksForTesting(nullptr);
    ResetDpiStateForTesting();
  }
  void Use(const DpiSystemHooks& hooks, int dpi) {
    hooks_ = hooks;
    g_fake_dpi = dpi;
    SetDpiSystemHooksForTesting(&hooks_);
  }
  DpiSystemHooks hooks_;
};

TEST_F(DpiTest, At144DpiTheSystemScaleIs150AndValuesRoundToNearest) {
  Use({&CountingAware, &FakeDpi}, 144);
  ASSERT_EQ(EnableDpiAwareness(1), 1);
  SetSystemDpiScale(GetSystemDpi());
  EXPECT_EQ(GetSystemDpiScale(), 150);
  struct Case {
    int value;
    bool to_device;
    int expected;
  } cases[] = {{13, true, 20}, {20, false, 13}, {-1, true, -2}, {0, true, 0}, {100, true, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    int v = c.value;
    DpiScale(v, c.to_device);
    EXPECT_EQ(v, c.expected);
    EXPECT_EQ(DpiScaleBy(c.value, 150, c.to_device), c.expected);
  }
  Size size{13, 20};
  DpiScaleSize(size, true);
  EXPECT_EQ(size, (Size{20, 30}));
}

TEST_F(DpiTest, RectanglesScaleByCornerAndSizeSoEqualSizesStayEqual) {
  struct Case {
    Rect rect;
    Rect expected;
  } cases[] = {{{0, 0, 15, 15}, {0, 0, 19, 19}}, {{1, 1, 16, 16}, {1, 1, 20, 20}}};
  for (const Case& c : cases) {
    Rect r = c.rect;
    DpiScaleRectBy(r, 125, true);
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(r.width(), 19) << "width 15 is 19 wherever it starts";
  }
}

TEST_F(DpiTest, WithoutAwarenessSystemScalingDoesNothing) {
  Use({&CountingAware, &FakeDpi}, 144);
  SetSystemDpiScale(144);
  EXPECT_EQ(GetSystemDpiScale(), 100);
  int v = 13;
  DpiScale(v, true);
  EXPECT_EQ(v, 13);
  Rect r{1, 1, 16, 16};
  DpiScaleRect(r, true);
  EXPECT_EQ(r, (Rect{1, 1, 16, 16}));
  EXPECT_EQ(GetMonitorDpiScale(), 150) << "the display's scale is still reported";
}

TEST_F(DpiTest, AwarenessIsAskedForOnceAndARefusalLeavesTheProcessUnaware) {
  Use({&CountingAware, &FakeDpi}, 96);
  EXPECT_EQ(EnableDpiAwareness(1), 1);
  EXPECT_EQ(EnableDpiAwareness(1), 1);
  EXPECT_EQ(g_aware_calls, 1) << "the second call does not ask the system";
  ResetDpiStateForTesting();
  Use({&RefusingAware, &FakeDpi}, 96);
  EXPECT_EQ(EnableDpiAwareness(1), 0);
  EXPECT_FALSE(IsDpiAware());
}

TEST_F(DpiTest, AMissingSystemQueryMeans96) {
  Use({nullptr, nullptr}, 144);
  EXPECT_EQ(GetSystemDpi(), 96);
  EXPECT_EQ(EnableDpiAwareness(1), 0);
}

TEST_F(DpiTest, TheDesktopDpiComesFromTheWindowingLayer) {
  vq::win::HeadlessDesktop desk(vq::win::HeadlessConfig{.dpi = 120});
  EXPECT_EQ(GetSystemDpi(), 120);
  EXPECT_EQ(GetMonitorDpiScale(), 125);
  EXPECT_EQ(DpiToPercent(192), 200);
}

}  // namespace
}  // namespace zuruva
