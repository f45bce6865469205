// Pop-up menus: creation, placement at a point and of cascading sub-menus
// at the monitor's edges, the close rules, and TrackMenu's result.
#include "zuruva/controls/menu.h"

#include <gtest/gtest.h>

#include "platform/text/utf.h"
#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/window_helpers.h"

namespace zuruva::testing {
namespace {

using namespace vq::win;

// Items 120 x 30 in a list padded 4 above and below; the window has no
// shadow margin, so its rect is the visible menu.
constexpr ARGB kWhite = 0xFFFFFFFF;

constexpr const char16_t* kMenu =
    u"<Window shadowattached='0'><Menu name='menu' bkcolor='tc_white' padding='0,4,0,4'>"
    u"<MenuItem name='open' text='Open' width='120' normaltextcolor='tc_black'/>"
    u"<MenuItem name='export' text='Export' width='120' normaltextcolor='tc_black'>"
    u"  <MenuItem name='csv' text='CSV' width='120' normaltextcolor='tc_black'/>"
    u"  <MenuItem name='json' text='JSON' width='120' normaltextcolor='tc_black'>"
    u"    <MenuItem name='pretty' text='Pretty' width='120' normaltextcolor='tc_black'/>"
    u"  </MenuItem>"
    u"  <MenuItem name='xml' text='XML' width='120' normaltextcolor='tc_black'/>"
    u"  <MenuItem name='yaml' text='YAML' width='120' normaltextcolor='tc_black'/>"
    u"</MenuItem>"
    u"<MenuItem name='keep' text='Keep' width='120' autoclose='0' normaltextcolor='tc_black'/>"
    u"<MenuItem name='more' text='More' width='120' submenu='1' normaltextcolor='tc_black'/>"
    u"</Menu></Window>";

Rect WindowRect(Hwnd hwnd) {
  Rect r;
  get_window_rect(hwnd, &r);
  return r;
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MenuWnd::Result().clear();  // only TrackMenu clears it
    owner_ = OpenWindow(u"<Window size='300,200'><Box name='owner_box' bkcolor='tc_white'/></Window>", &sink_);
  }
  void TearDown() override {
    MenuWnd::CloseMenus(Hwnd{});
    Pump();
    CloseAll();
  }

  // A menu shown with its top-left corner at (x, y), as TrackMenu places it.
  IMenuBox* Open(int x, int y, const std::u16string& layout = kMenu) {
    IMenuBox* menu = CreateMenu(u"", layout.c_str(), &sink_, owner_);
    if (menu == nullptr)
      return nullptr;
    Place(menu, x, y);
    return menu;
  }
  static void Place(IMenuBox* menu, int x, int y) {
    auto* window = static_cast<MenuWnd*>(WindowOf(menu->GetHWND()));
    window->SetAnchor(Point{x, y});
    window->PlaceAtPoint();
    Pump();
  }
  // The screen centre of a named item, in whichever menu window holds it.
  static Point ItemCenter(const char16_t* name) {
    for (MenuWnd* menu : MenuWnd::OpenMenus()) {
      if (ControlBase* item = menu->FindControl(name); item != nullptr && item->GetWindow() == menu)
        return CenterOf(menu->GetHwnd(), name);
    }
    ADD_FAILURE() << "no open menu holds the item";
    return Point{};
  }
  static Hwnd SubMenu(const char16_t* item_name) {
    for (MenuWnd* menu : MenuWnd::OpenMenus()) {
      auto* item = dynamic_cast<MenuItem*>(menu->FindControl(item_name));
      if (item != nullptr && item->GetWindow() == menu && item->GetSubMenu() != nullptr)
        return item->GetSubMenu()->GetHwnd();
    }
    return Hwnd{};
  }
  static size_t OpenCount() { return MenuWnd::OpenMenus().size(); }

  RecordingSink sink_;
  Hwnd owner_;
};

TEST_F(MenuTest, AMenuIsPlacedAtItsPointAndKeptOnTheMonitor) {
  struct Case {
    const char* name;
    Point anchor;
    Point corner;
  };
  // The menu is 120 x 128: four items of 30 and a padding of 8.
  const Case cases[] = {
      {"at the point", {100, 100}, {100, 100}},
      {"pushed left off the right edge", {1250, 100}, {1160, 100}},
      {"pushed up off the bottom of the monitor (not the work area)", {100, 780}, {100, 672}},
      {"never left of the monitor", {-50, -20}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IMenuBox* menu = Open(c.anchor.x, c.anchor.y);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(WindowRect(menu->GetHWND()), (Rect{c.corner.x, c.corner.y, c.corner.x + 120, c.corner.y + 128}));
    MenuWnd::CloseMenus(Hwnd{});
    Pump();
  }
}

TEST_F(MenuTest, TheRootsLimitsBoundAnAutomaticSize) {
  struct Case {
    const char* name;
    const char16_t* limits;
    Size size;
  };
  const Case cases[] = {
      {"as measured", u"", {120, 30}},
      {"cut to the maximum width", u"maxwidth='100'", {100, 30}},
      {"raised to the minimum width", u"minwidth='200'", {200, 30}},
      {"raised to the minimum height", u"minheight='90'", {120, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string layout = u"<Window shadowattached='0'><Menu ";
    layout += c.limits;
    layout += u"><MenuItem name='a' width='120'/></Menu></Window>";
    IMenuBox* menu = Open(100, 100, layout);
    ASSERT_NE(menu, nullptr);
    const Rect r = WindowRect(menu->GetHWND());
    EXPECT_EQ((Size{r.width(), r.height()}), c.size);
    MenuWnd::CloseMenus(Hwnd{});
    Pump();
  }
}

TEST_F(MenuTest, HoveringAnItemOpensItsSubMenuBesideIt) {
  IMenuBox* menu = Open(100, 100);
  ASSERT_NE(menu, nullptr);
  MoveTo(ItemCenter(u"export"));
  const Hwnd sub = SubMenu(u"export");
  ASSERT_TRUE(sub);
  // Right of the parent, its first item level with the owner item (34 down).
  EXPECT_EQ(WindowRect(sub), (Rect{220, 130, 340, 258}));
  EXPECT_EQ(sink_.Lines({EVENT_SUBMENU}), (std::vector<std::string>{"49 export"}));
  EXPECT_FALSE(WindowOf(owner_)->FindControl(u"csv")) << "sub-items are the menu's, not the owner window's";

  MoveTo(ItemCenter(u"json"));
  const Hwnd deeper = SubMenu(u"json");
  ASSERT_TRUE(deeper);
  EXPECT_EQ(WindowRect(deeper).left, 340) << "the cascade goes on to the right";

  MoveTo(ItemCenter(u"open"));
  EXPECT_FALSE(is_window(sub)) << "an item without sub-items closes the sub-menus";
  EXPECT_FALSE(is_window(deeper));
  EXPECT_EQ(OpenCount(), 1u);

  MoveTo(ItemCenter(u"more"));
  EXPECT_TRUE(SubMenu(u"more")) << "\"submenu\" opens one without sub-items";
}

TEST_F(MenuTest, AtTheMonitorsRightEdgeSubMenusOpenToTheLeft) {
  struct Case {
    const char* name;
    const char16_t* window;
    Rect margin;
  };
  const Case cases[] = {
      {"without shadows", u"<Window shadowattached='0'>", {}},
      // The shadow margins overlap the menus' edges; the cascade still
      // sees the menu beside its parent.
      {"with shadow margins", u"<Window shadowcorner='6,6,6,6'>", {6, 6, 6, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string layout = kMenu;
    layout.replace(0, layout.find(u'>') + 1, c.window);
    // Only the first sub-menu is too wide for the right; the second would
    // fit there, over the menu.
    IMenuBox* menu = Open(1100, 100, layout);
    ASSERT_NE(menu, nullptr);
    MoveTo(ItemCenter(u"export"));
    const Hwnd sub = SubMenu(u"export");
    ASSERT_TRUE(sub);
    EXPECT_EQ(WindowRect(sub).right - c.margin.right, 1100);
    MoveTo(ItemCenter(u"json"));
    const Hwnd deeper = SubMenu(u"json");
    ASSERT_TRUE(deeper);
    EXPECT_EQ(WindowRect(deeper).right - c.margin.right, WindowRect(sub).left + c.margin.left)
        << "the cascade keeps going left";
    MenuWnd::CloseMenus(Hwnd{});
    Pump();
  }
}

TEST_F(MenuTest, ASubMenuPastTheBottomIsMovedUp) {
  IMenuBox* menu = Open(100, 672);
  ASSERT_NE(menu, nullptr);
  MoveTo(ItemCenter(u"export"));
  const Hwnd sub = SubMenu(u"export");
  ASSERT_TRUE(sub);
  // The owner item spans 706 .. 736, so downward the sub-menu would end at
  // 702 + 128; its bottom becomes its top + 30 + 2 * 4 instead.
  const Rect r = WindowRect(sub);
  EXPECT_EQ(r.bottom, 702 + 30 + 8);
  EXPECT_EQ(r.height(), 128);
}

TEST_F(MenuTest, RightArrowOpensAndEscapeInTheSubMenuClosesOnlyIt) {
  IMenuBox* menu = Open(100, 100);
  ASSERT_NE(menu, nullptr);
  MoveTo(ItemCenter(u"export"));
  const Hwnd sub = SubMenu(u"export");
  ASSERT_TRUE(sub);
  set_focus(sub);
  Pump();
  EXPECT_EQ(OpenCount(), 2u) << "the focus moving to another menu closes nothing";
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(is_window(sub));
  EXPECT_TRUE(is_window(menu->GetHWND()));
  auto* item = dynamic_cast<MenuItem*>(WindowOf(menu->GetHWND())->FindControl(u"export"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetSubMenu(), nullptr);
  EXPECT_FALSE(item->SubItems()[0]->IsVisible()) << "the sub-items are hidden in their item again";

  item->SetFocus();
  PressKey(VK_RIGHT);
  EXPECT_TRUE(SubMenu(u"export")) << "Right arrow opens it again";
}

// The item lit in the newest menu that has one.
std::u16string LitItem() {
  for (auto it = MenuWnd::OpenMenus().rbegin(); it != MenuWnd::OpenMenus().rend(); ++it) {
    if (is_window_visible((*it)->GetHwnd()) && (*it)->GetLitItem() != nullptr)
      return (*it)->GetLitItem()->name();
  }
  return u"";
}

TEST_F(MenuTest, KeysLightItemsOpenSubMenusAndClose) {
  IMenuBox* menu = Open(100, 100);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(get_focus(), menu->GetHWND()) << "the menu has the keyboard";
  struct Step {
    uint32_t vk;
    const char16_t* lit;
    size_t menus;
  };
  const Step steps[] = {
      {VK_DOWN, u"open", 1},     {VK_DOWN, u"export", 1},   {VK_RIGHT, u"csv", 2},     {VK_DOWN, u"json", 2},
      {VK_RETURN, u"pretty", 3}, {VK_LEFT, u"json", 2},     {VK_ESCAPE, u"export", 1}, {VK_SPACE, u"csv", 2},
      {VK_UP, u"yaml", 2},       {VK_ESCAPE, u"export", 1}, {VK_DOWN, u"keep", 1},     {VK_DOWN, u"more", 1},
      {VK_DOWN, u"open", 1},     {VK_UP, u"more", 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.vk) + " to " + vq::text::to_utf8(s.lit));
    PressKey(s.vk);
    EXPECT_EQ(LitItem(), s.lit);
    EXPECT_EQ(OpenCount(), s.menus);
    for (MenuWnd* m : MenuWnd::OpenMenus()) {
      if (MenuItem* lit = m->GetLitItem(); lit != nullptr) {
        EXPECT_EQ(lit->GetState(), kStateHot) << "a lit item shows hot";
      }
    }
  }
  PressKey(VK_DOWN);
  PressKey(VK_RIGHT);
  EXPECT_EQ(OpenCount(), 1u) << "Right on an item without sub-items opens nothing";
  MoveTo(ItemCenter(u"export"));
  EXPECT_EQ(LitItem(), u"export") << "the mouse lights items too";
  PressKey(VK_DOWN);
  EXPECT_EQ(LitItem(), u"keep");
  EXPECT_EQ(OpenCount(), 1u) << "leaving an item closes its sub-menu";
}

TEST_F(MenuTest, ReturnAndSpaceChooseAnItemAsAClickDoes) {
  struct Case {
    const char* name;
    std::vector<uint32_t> keys;
    std::u16string result;
    size_t menus_left;
  };
  const Case cases[] = {
      {"Return on a plain item", {VK_DOWN, VK_RETURN}, u"open", 0},
      {"Space in a sub-menu", {VK_DOWN, VK_DOWN, VK_RIGHT, VK_SPACE}, u"csv", 0},
      {"an item that keeps the menus open", {VK_UP, VK_UP, VK_RETURN}, u"keep", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuWnd::Result().clear();
    sink_.Clear();
    IMenuBox* menu = Open(100, 100);
    ASSERT_NE(menu, nullptr);
    for (uint32_t vk : c.keys)
      PressKey(vk);
    EXPECT_EQ(MenuWnd::Result(), c.result);
    EXPECT_EQ(OpenCount(), c.menus_left);
    EXPECT_EQ(sink_.Lines({EVENT_CLICK}), (std::vector<std::string>{"39 " + vq::text::to_utf8(c.result)}));
    MenuWnd::CloseMenus(Hwnd{});
    Pump();
  }
  // Through TrackMenu, whose loop takes the keys waiting in the queue.
  IMenuBox* menu = Open(100, 100);
  ASSERT_NE(menu, nullptr);
  for (uint32_t vk : {VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN}) {
    TestDesktop().key_down(vk);
    TestDesktop().key_up(vk);
  }
  EXPECT_EQ(std::u16string(TrackMenu(menu, 0, 100, 100, owner_, 0)), u"csv");
  Pump();
  EXPECT_EQ(OpenCount(), 0u);
}

TEST_F(MenuTest, EveryLevelOfTheCascadePaintsTheListsBackground) {
  IMenuBox* menu = Open(100, 100);
  ASSERT_NE(menu, nullptr);
  MoveTo(ItemCenter(u"export"));
  MoveTo(ItemCenter(u"json"));
  const Hwnd third = SubMenu(u"json");
  ASSERT_TRUE(third);
  Pump();
  for (const Hwnd level : {menu->GetHWND(), SubMenu(u"export"), third}) {
    SCOPED_TRACE(level.value);
    EXPECT_EQ(TestDesktop().capture_window(level).at(60, 2), kWhite) << "the list's padding shows its colour";
  }
}

TEST_F(MenuTest, TrackMenuReturnsTheItemClicked) {
  struct Case {
    const char* name;
    std::vector<const char16_t*> clicks;
    std::u16string result;
  };
  const Case cases[] = {
      {"a plain item", {u"open"}, u"open"},
      {"an item of a sub-menu", {u"export", u"csv"}, u"csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IMenuBox* menu = Open(100, 100);
    ASSERT_NE(menu, nullptr);
    for (const char16_t* name : c.clicks)
      Click(ItemCenter(name));
    ASSERT_EQ(OpenCount(), 0u);
    EXPECT_EQ(MenuWnd::Result(), c.result);
  }
  // The same through TrackMenu: the clicks wait in the queue for its loop.
  IMenuBox* menu = Open(100, 100);
  ASSERT_NE(menu, nullptr);
  const Point open = ItemCenter(u"open");
  TestDesktop().mouse_move(open);
  TestDesktop().mouse_down(MouseButton::left, open);
  TestDesktop().mouse_up(MouseButton::left, open);
  const Hwnd hwnd = menu->GetHWND();
  EXPECT_EQ(std::u16string(TrackMenu(menu, 0, 100, 100, owner_, 0)), u"open");
  EXPECT_FALSE(is_window(hwnd));
}

TEST_F(MenuTest, ClicksThatDoNotEndTheMenu) {
  IMenuBox* menu = Open(100, 100);
  ASSERT_NE(menu, nullptr);
  Click(ItemCenter(u"export"));
  EXPECT_EQ(MenuWnd::Result(), u"") << "an item with a sub-menu records nothing";
  EXPECT_EQ(OpenCount(), 2u);
  Click(ItemCenter(u"keep"));
  EXPECT_EQ(MenuWnd::Result(), u"keep") << "\"autoclose\" 0 records its name";
  EXPECT_EQ(OpenCount(), 1u) << "and leaves the menu open";
}

TEST_F(MenuTest, AClickOutsideClosesEveryMenu) {
  IMenuBox* menu = Open(400, 100);
  ASSERT_NE(menu, nullptr);
  MoveTo(ItemCenter(u"export"));
  ASSERT_EQ(OpenCount(), 2u);
  const Point outside = CenterOf(owner_, u"owner_box");
  TestDesktop().mouse_move(outside);
  TestDesktop().mouse_down(MouseButton::left, outside);
  TestDesktop().mouse_up(MouseButton::left, outside);
  EXPECT_EQ(std::u16string(TrackMenu(menu, 0, 400, 100, owner_, 0)), u"");
  Pump();
  EXPECT_EQ(OpenCount(), 0u);
}

TEST_F(MenuTest, AQuitMetWhileTrackingReachesTheApplicationsLoop) {
  IMenuBox* menu = Open(100, 100);
  ASSERT_NE(menu, nullptr);
  post_quit_message(7);
  EXPECT_EQ(std::u16string(TrackMenu(menu, 0, 100, 100, owner_, 0)), u"");
  EXPECT_EQ(TestDesktop().pump_until_idle(), std::optional<int32_t>(7));
}

TEST_F(MenuTest, LayoutsThatGiveNoMenuAreRefused) {
  EXPECT_EQ(CreateMenu(u"", nullptr, &sink_, owner_), nullptr);
  EXPECT_EQ(CreateMenu(u"", u"<Window><VBox/></Window>", &sink_, owner_), nullptr)
      << "a root that is not a Menu could never be reached";
  EXPECT_EQ(CreateMenu(u"", u"<Window>", &sink_, owner_), nullptr);
  Pump();
  EXPECT_EQ(OpenCount(), 0u);
  EXPECT_FALSE(find_window(kMenuWindowClass, nullptr));
  EXPECT_EQ(std::u16string(TrackMenu(nullptr, 0, 0, 0, owner_, 0)), u"");
}

TEST_F(MenuTest, ItemsMadeInCodeJoinAMenu) {
  IMenuBox* menu = Open(100, 100);
  ASSERT_NE(menu, nullptr);
  IBox* item = CreateMenuItem(nullptr, nullptr);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetHeight(), 30);
  item->SetName(u"added");
  EXPECT_TRUE(menu->Add(item));
  EXPECT_EQ(menu->GetCount(), 5);
}

TEST_F(MenuTest, ASelectedItemPaintsWithItsNormalColours) {
  IMenuBox* menu = CreateMenu(u"",
                              u"<Window shadowattached='0'><Menu><MenuItem name='a' width='60' normalcolor='tc_red' "
                              u"selectednormalcolor='tc_blue'/></Menu></Window>",
                              &sink_, owner_);
  ASSERT_NE(menu, nullptr);
  Place(menu, 100, 100);
  auto* item = dynamic_cast<MenuItem*>(WindowOf(menu->GetHWND())->FindControl(u"a"));
  ASSERT_NE(item, nullptr);
  item->Select(true, false);
  Pump();
  EXPECT_TRUE(item->IsSelected());
  EXPECT_EQ(TestDesktop().capture_window(menu->GetHWND()).at(30, 15), kRed);
}

// A second monitor right of the first, as tall.
class TwoMonitorMenuTest : public MenuTest {
 protected:
  void SetUp() override {
    StopTestSkin();
    HeadlessConfig config;
    config.monitors.push_back(MonitorConfig{Rect{1280, 0, 2560, 800}, Rect{1280, 0, 2560, 800}});
    StartTestSkin(config);
    MenuTest::SetUp();
  }
  void TearDown() override {
    MenuTest::TearDown();
    StopTestSkin();
    StartTestSkin();
  }
};

TEST_F(TwoMonitorMenuTest, AtTheFirstMonitorsRightEdgeTheCascadeTurnsLeft) {
  IMenuBox* menu = Open(1160, 100);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(WindowRect(menu->GetHWND()).right, 1280);
  MoveTo(ItemCenter(u"export"));
  const Hwnd sub = SubMenu(u"export");
  ASSERT_TRUE(sub);
  EXPECT_EQ(WindowRect(sub).right, 1160) << "not onto the second monitor";
  MoveTo(ItemCenter(u"json"));
  const Hwnd deeper = SubMenu(u"json");
  ASSERT_TRUE(deeper);
  EXPECT_EQ(WindowRect(deeper).right, WindowRect(sub).left);
}

}  // namespace
}  // namespace zuruva::testing
