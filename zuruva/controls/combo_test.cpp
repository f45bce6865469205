// The combo box: its items, the selection and its notifications, and the
// drop-down: its size, its place below or above, picking and closing.
#include "zuruva/controls/combo.h"

#include <gtest/gtest.h>

#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/controls/list_item.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/window_helpers.h"

namespace zuruva::testing {
namespace {

using namespace vq::win;

Rect WindowRect(Hwnd hwnd) {
  Rect r;
  get_window_rect(hwnd, &r);
  return r;
}

std::u16string Items(int count) {
  std::u16string items;
  for (int i = 0; i < count; ++i) {
    const std::u16string n(1, static_cast<char16_t>(u'a' + i));
    items += u"<Item name='" + n + u"' text='" + n + u"' height='30' normaltextcolor='tc_black'/>";
  }
  return items;
}

class ComboTest : public ::testing::Test {
 protected:
  void TearDown() override { CloseAll(); }

  // A window with the combo 120 x 24 at (10, 10) of its client area. The
  // pop-up is layered: only where its list paints does it take clicks.
  Combo* Open(const char16_t* attributes, int items, Point at = {100, 100}) {
    std::u16string layout =
        u"<Window size='300,200'><VBox bkcolor='tc_white' padding='10,10,10,10'><Combo name='combo' "
        u"width='120' height='24' ";
    layout += attributes;
    if (std::u16string_view(attributes).find(u"dropbox=") == std::u16string_view::npos)
      layout += u" dropbox='bkcolor=\"tc_white\"'";
    layout += u'>';
    layout += Items(items);
    layout += u"</Combo><Control/></VBox></Window>";
    hwnd_ = OpenWindow(layout.c_str(), &sink_);
    set_window_pos(hwnd_, Hwnd{}, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Pump();
    sink_.Clear();
    return dynamic_cast<Combo*>(WindowOf(hwnd_)->FindControl(u"combo"));
  }
  Rect ComboOnScreen() {
    Rect r = WindowOf(hwnd_)->FindControl(u"combo")->GetScrolledPos();
    Point corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    map_window_points(hwnd_, Hwnd{}, corners, 2);
    return Rect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  // (wparam, lparam) of each "select" the combo sent.
  std::vector<std::pair<WParam, LParam>> Selects() const {
    std::vector<std::pair<WParam, LParam>> selects;
    for (const SeenEvent& e : sink_.events()) {
      if (e.type == EVENT_SELECT && e.name == u"combo")
        selects.emplace_back(e.wparam, e.lparam);
    }
    return selects;
  }
  void ClickItem(Combo* combo, int index) {
    const Hwnd popup = combo->GetDropWindow();
    const Rect item = combo->GetListItemAt(index)->GetScrolledPos();
    Point p{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    client_to_screen(popup, &p);
    Click(p);
  }

  RecordingSink sink_;
  Hwnd hwnd_;
};

TEST_F(ComboTest, TheDropDownIsPlacedBelowOrAboveTheCombo) {
  struct Case {
    const char* name;
    const char16_t* attributes;
    int items;
    Point window;
    bool above;
    int width, height;
  };
  const Case cases[] = {
      {"three items: 90 high, as wide as the combo", u"", 3, {100, 100}, false, 120, 90},
      {"ten items: cut to the drop height", u"", 10, {100, 100}, false, 120, 150},
      {"a drop width of its own, from the combo's left edge", u"dropboxsize='200,100'", 3, {100, 100}, false, 200, 90},
      {"the list's padding counts",
       u"dropbox='bkcolor=\"tc_white\" padding=\"0,5,0,7\"'",
       3,
       {100, 100},
       false,
       120,
       102},
      {"near the bottom of the work area it opens above", u"", 3, {100, 660}, true, 120, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Combo* combo = Open(c.attributes, c.items, c.window);
    ClickControl(hwnd_, u"combo");
    ASSERT_TRUE(combo->IsDroppedDown());
    const Rect drop = WindowRect(combo->GetDropWindow());
    const Rect r = ComboOnScreen();
    EXPECT_EQ(drop.left, r.left);
    EXPECT_EQ(drop.width(), c.width);
    EXPECT_EQ(drop.height(), c.height);
    if (c.above)
      EXPECT_EQ(drop.bottom, r.top);
    else
      EXPECT_EQ(drop.top, r.bottom);
    CloseAll();
  }
}

TEST_F(ComboTest, PickingANewItemSelectsItAndReportsItTwice) {
  Combo* combo = Open(u"", 3);
  ClickControl(hwnd_, u"combo");
  EXPECT_EQ(sink_.Lines({EVENT_CLICK}), (std::vector<std::string>{"39 combo"}));
  ClickItem(combo, 1);
  Pump();
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(combo->GetText(), u"b");
  EXPECT_FALSE(combo->GetDropWindow()) << "the pop-up is gone";
  using Select = std::pair<WParam, LParam>;
  EXPECT_EQ(Selects(), (std::vector<Select>{{1, -1}, {1, -1}}));
  sink_.Clear();
  ClickControl(hwnd_, u"combo");
  ClickItem(combo, 1);
  Pump();
  EXPECT_EQ(Selects(), (std::vector<Select>{{1, 1}})) << "the selected item once, both indexes equal";
}

TEST_F(ComboTest, ClickingOutsideOrEscapeClosesTheDropDownAndKeepsTheSelection) {
  struct Case {
    const char* name;
    bool escape;
  } cases[] = {{"a click outside", false}, {"Escape", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Combo* combo = Open(u"", 3);
    combo->SelectItem(2, false);
    ClickControl(hwnd_, u"combo");
    ASSERT_TRUE(combo->IsDroppedDown());
    if (c.escape)
      PressKey(VK_ESCAPE);
    else
      Click(Point{ComboOnScreen().left + 200, ComboOnScreen().top + 120});
    Pump();
    EXPECT_FALSE(combo->GetDropWindow());
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_TRUE(Selects().empty());
    CloseAll();
  }
}

TEST_F(ComboTest, SelectItemRefusesTheSameIndexAndNotifiesOnlyWhenAsked) {
  Combo* combo = Open(u"", 3);
  EXPECT_TRUE(combo->SelectItem(0, false));
  EXPECT_EQ(combo->GetText(), u"a");
  EXPECT_FALSE(combo->SelectItem(0, true));
  EXPECT_FALSE(combo->SelectItem(3, true));
  EXPECT_FALSE(combo->SelectItem(-1, true));
  EXPECT_TRUE(Selects().empty());
  EXPECT_TRUE(combo->SelectItem(2, true));
  using Select = std::pair<WParam, LParam>;
  EXPECT_EQ(Selects(), (std::vector<Select>{{2, 0}}));
}

TEST_F(ComboTest, ItemsLiveInTheListNotAmongTheChildren) {
  Combo* combo = Open(u"", 3);
  auto* face = static_cast<IComboBox*>(combo);
  EXPECT_EQ(face->GetCount(), 3);
  EXPECT_EQ(face->GetItemAt(0), nullptr);
  combo->SelectItem(1, false);
  EXPECT_TRUE(combo->RemoveAt(0));
  EXPECT_EQ(face->GetCount(), 2);
  face->RemoveAll();
  EXPECT_EQ(combo->GetCurSel(), -1);
  EXPECT_EQ(combo->GetText(), u"");
}

TEST_F(ComboTest, PaintsTheSelectedItemsText) {
  Combo* combo = Open(u"textpadding='4,0,4,0'", 3);
  const Rect r = WindowOf(hwnd_)->FindControl(u"combo")->GetPos();
  auto ink = [&] {
    const Image image = TestDesktop().capture_window(hwnd_);
    int dark = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x)
        dark += (image.at(x, y) & 0xFF) < 0x80 ? 1 : 0;
    }
    return dark;
  };
  EXPECT_EQ(ink(), 0) << "nothing selected, no text";
  combo->SelectItem(2, false);
  Pump();
  EXPECT_GT(ink(), 0);
  combo->RemoveAll();
  Pump();
  EXPECT_EQ(ink(), 0);
}

// A desktop whose second monitor lies right of the first and reaches lower.
class TwoMonitorComboTest : public ComboTest {
 protected:
  void SetUp() override {
    StopTestSkin();
    HeadlessConfig config;
    config.monitors.push_back(MonitorConfig{Rect{1280, 0, 2560, 1440}, Rect{1280, 0, 2560, 1400}});
    StartTestSkin(config);
  }
  void TearDown() override {
    CloseAll();
    StopTestSkin();
    StartTestSkin();
  }
};

TEST_F(TwoMonitorComboTest, TheComboOnTheTallerMonitorOpensBelow) {
  Combo* combo = Open(u"", 3, Point{1400, 900});
  ClickControl(hwnd_, u"combo");
  ASSERT_TRUE(combo->IsDroppedDown());
  EXPECT_EQ(WindowRect(combo->GetDropWindow()).top, ComboOnScreen().bottom)
      << "the combo's own monitor has room below it";
}

}  // namespace
}  // namespace zuruva::testing
