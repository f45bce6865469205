// Menus on an X display with two monitors, driven by the keyboard through
// XTest: the pop-up's grab brings the keys to the menu, the cascade turns at
// the edge of the monitor it opened on, and every level paints its list's
// background.
#include <gtest/gtest.h>

#include "platform/window/input.h"
#include "zuruva/controls/menu.h"
#include "zuruva/testing/x11_skin_test.h"

#include <X11/extensions/Xrandr.h>

namespace zuruva::testing {
namespace {

using namespace vq::win;

// Items 120 x 30 on white, the list padded 4 above and below.
constexpr const char16_t* kMenu =
    u"<Window shadowattached='0'><Menu name='menu' bkcolor='tc_white' padding='0,4,0,4'>"
    u"<MenuItem name='open' text='Open' width='120' normaltextcolor='tc_black' hotcolor='tc_blue'/>"
    u"<MenuItem name='export' text='Export' width='120' normaltextcolor='tc_black' hotcolor='tc_blue'>"
    u"  <MenuItem name='csv' text='CSV' width='120' normaltextcolor='tc_black' hotcolor='tc_blue'/>"
    u"  <MenuItem name='json' text='JSON' width='120' normaltextcolor='tc_black' hotcolor='tc_blue'>"
    u"    <MenuItem name='pretty' text='Pretty' width='120' normaltextcolor='tc_black' hotcolor='tc_blue'/>"
    u"  </MenuItem>"
    u"</MenuItem>"
    u"<MenuItem name='quit' text='Quit' width='120' normaltextcolor='tc_black' hotcolor='tc_blue'/>"
    u"</Menu></Window>";

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlue = 0x0000FF;

Rect WindowRect(Hwnd hwnd) {
  Rect r;
  get_window_rect(hwnd, &r);
  return r;
}

// Two monitors side by side on one 1280 x 800 screen; the right one is the
// primary.
class MenuX11Test : public X11SkinTest {
 protected:
  vq::win::x11::XvfbServer::Options server_options() override { return {1280, 800, {}}; }
  void prepare_server(Display* peer) override {
    const ::Window root = DefaultRootWindow(peer);
    for (const auto& [name, x, primary] : {std::tuple{"LEFT", 0, false}, std::tuple{"RIGHT", 640, true}}) {
      XRRMonitorInfo* monitor = XRRAllocateMonitor(peer, 0);
      monitor->name = XInternAtom(peer, name, False);
      monitor->primary = primary ? True : False;
      monitor->x = x;
      monitor->width = 640;
      monitor->height = 800;
      monitor->mwidth = 169;
      monitor->mheight = 211;
      XRRSetMonitor(peer, root, monitor);
      XRRFreeMonitors(monitor);
    }
  }

  static Hwnd SubMenuOf(const char16_t* item_name) {
    for (MenuWnd* menu : MenuWnd::OpenMenus()) {
      auto* item = dynamic_cast<MenuItem*>(menu->FindControl(item_name));
      if (item != nullptr && item->GetWindow() == menu && item->GetSubMenu() != nullptr)
        return item->GetSubMenu()->GetHwnd();
    }
    return Hwnd{};
  }

  RecordingSink sink_;
};

TEST_F(MenuX11Test, KeysWalkACascadeThatTurnsAtTheEdgeOfItsMonitor) {
  const Hwnd owner = OpenAt(u"<Window size='300,200'><Box bkcolor='tc_white'/></Window>", &sink_, Point{100, 100});
  ASSERT_TRUE(owner);
  IMenuBox* menu = CreateMenu(u"", kMenu, &sink_, owner);
  ASSERT_NE(menu, nullptr);
  // At the right edge of the left monitor.
  auto* window = static_cast<MenuWnd*>(WindowOf(menu->GetHWND()));
  window->SetAnchor(Point{520, 200});
  window->PlaceAtPoint();
  pump();
  ASSERT_EQ(WindowRect(menu->GetHWND()).right, 640);
  ASSERT_EQ(get_active_window(), menu->GetHWND()) << "the menu is the active pop-up, holding the grab";

  for (uint32_t vk : {VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RIGHT})
    Key(vk);
  const Hwnd sub = SubMenuOf(u"export");
  const Hwnd third = SubMenuOf(u"json");
  ASSERT_TRUE(sub) << "Right opened the sub-menu of the item Down lit";
  ASSERT_TRUE(third);
  EXPECT_EQ(WindowRect(sub).right, 520) << "turned left, not onto the right monitor";
  EXPECT_EQ(WindowRect(third).right, WindowRect(sub).left);
  const Rect t = WindowRect(third);
  struct Probe {
    const char* what;
    Point at;
    uint32_t color;
  } probes[] = {
      {"the third level's padding", {t.left + 60, t.top + 2}, kWhite},
      {"its first item, lit", {t.left + 100, t.top + 19}, kBlue},
      {"the lit item of the menu", {590, 200 + 4 + 30 + 15}, kBlue},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(ScreenPixel(p.at), p.color);
  }

  Key(VK_ESCAPE);
  EXPECT_FALSE(is_window(third)) << "Escape closes the newest menu only";
  EXPECT_TRUE(is_window(sub));
  Key(VK_LEFT);
  EXPECT_FALSE(is_window(sub));
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(MenuWnd::Result(), u"quit");
  EXPECT_TRUE(MenuWnd::OpenMenus().empty());
}

}  // namespace
}  // namespace zuruva::testing
