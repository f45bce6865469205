// The main menu behind the menu button, used with the mouse as a user does:
// the current language ticked, a language change written once with its
// restart box, the update check from the menu, and a menu left without a
// choice.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/app_settings.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/windows/main_wnd_test_support.h"
#include "mainapp/windows/recovery_test_support.h"
#include "platform/module/module.h"
#include "zuruva/controls/menu.h"
#include "zuruva/core/control_base.h"

namespace {

using namespace vq::win;
using vq::testing::BoxAnswerer;
using vq::testing::LoopSteps;

class MainMenuTest : public vq::testing::MainWndFixture {
 protected:
  // The newest open menu's control of that name, or null. The menus are
  // laid out and painted first (a layered window takes the mouse only
  // where it has pixels): the steps run before a paint's turn would come.
  static zuruva::ControlBase* MenuControl(const char16_t* name) {
    const auto& menus = zuruva::MenuWnd::OpenMenus();
    for (zuruva::MenuWnd* menu : menus)
      send_message(menu->GetHwnd(), WM_PAINT, 0, 0);
    for (auto it = menus.rbegin(); it != menus.rend(); ++it) {
      if (zuruva::ControlBase* control = (*it)->FindControl(name); control != nullptr && control->IsVisible())
        return control;
    }
    return nullptr;
  }
  // The screen point at the middle of an open menu's item.
  static std::optional<Point> ItemPoint(const char16_t* name) {
    zuruva::ControlBase* control = MenuControl(name);
    if (control == nullptr)
      return std::nullopt;
    const zuruva::Rect r = control->GetScrolledPos();
    Point at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    client_to_screen(control->GetWindow()->GetHwnd(), &at);
    return at;
  }
  void Press(const char16_t* name) {
    const std::optional<Point> at = ItemPoint(name);
    ASSERT_TRUE(at) << "no menu item";
    session_.desktop().mouse_move(*at);
    session_.desktop().mouse_down(MouseButton::left, *at);
    session_.desktop().mouse_up(MouseButton::left, *at);
  }
  void Hover(const char16_t* name) {
    const std::optional<Point> at = ItemPoint(name);
    ASSERT_TRUE(at) << "no menu item";
    session_.desktop().mouse_move(*at);
  }
  // Clicks the menu button, then runs the steps inside the tracked menu.
  void OpenMenuAnd(std::vector<std::function<void()>> steps) {
    const std::optional<Point> button = vq::testing::ControlCenter(main_, u"btn_setting_main");
    ASSERT_TRUE(button);
    session_.desktop().mouse_move(*button);
    session_.desktop().mouse_down(MouseButton::left, *button);
    session_.desktop().mouse_up(MouseButton::left, *button);
    // A menu the steps left open is closed: the test goes on either way.
    bool left_open = false;
    steps.push_back([&left_open] {
      const auto& menus = zuruva::MenuWnd::OpenMenus();
      left_open = std::any_of(menus.begin(), menus.end(), [](auto* m) { return is_window_visible(m->GetHwnd()); });
      zuruva::MenuWnd::CloseMenus(Hwnd{});
    });
    steps_.Run(std::move(steps));
    session_.desktop().pump_until_idle();
    EXPECT_TRUE(steps_.done());
    EXPECT_FALSE(left_open) << "the steps closed the menu";
  }
  // Whether a language item's icon carries the tick.
  static bool Ticked(const char16_t* icon) {
    zuruva::ControlBase* control = MenuControl(icon);
    return control != nullptr && !std::u16string(dynamic_cast<zuruva::IControl*>(control)->GetBkImage()).empty();
  }

  LoopSteps steps_;
};

TEST_F(MainMenuTest, TheCurrentLanguageIsTicked) {
  struct Case {
    int setting;
    std::vector<bool> ticks;  // ch, en, ru
  };
  const Case cases[] = {{kLanguageEnglish, {false, true, false}},
                        {kLanguageChinese, {true, false, false}},
                        {kLanguageRussian, {false, false, true}}};
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    ASSERT_TRUE(WriteLanguageSetting(c.setting));
    std::vector<bool> ticks;
    OpenMenuAnd({[&] { Hover(u"now_language"); },
                 [&] {
                   for (const char16_t* icon :
                        {u"menu_item_icon_language_ch", u"menu_item_icon_language_en", u"menu_item_icon_language_ru"})
                     ticks.push_back(Ticked(icon));
                   zuruva::MenuWnd::CloseMenus(Hwnd{});
                 }});
    EXPECT_EQ(ticks, c.ticks);
  }
}

TEST_F(MainMenuTest, ChoosingALanguageWritesItOnceAndAsksForARestart) {
  Start();
  BoxAnswerer boxes(session_.desktop());
  struct Case {
    const char* name;
    const char16_t* item;
    bool box;
    std::optional<uint32_t> stored;
  };
  const Case cases[] = {
      {"the current one: nothing written", u"language_en", false, std::nullopt},
      {"Russian", u"language_ru", true, 2},
      {"Russian again: nothing more", u"language_ru", false, 2},
      {"Chinese", u"language_ch", true, 1},
  };
  size_t boxes_before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenMenuAnd({[&] { Hover(u"now_language"); }, [&] { Press(c.item); }});
    uint32_t stored = 0;
    const bool has = ReadRegistryDword(kConfigKey, u"lang", stored, CurrentUserRoot());
    EXPECT_EQ(has ? std::optional<uint32_t>(stored) : std::nullopt, c.stored);
    ASSERT_EQ(boxes.seen().size(), boxes_before + (c.box ? 1 : 0));
    if (c.box) {
      EXPECT_EQ(boxes.seen().back().text, u"Language changed. Restart to apply.");
      EXPECT_EQ(boxes.seen().back().buttons, (std::vector<std::u16string>{u"close", u"OK"}));
      EXPECT_TRUE(boxes.seen().back().icon);
    }
    boxes_before = boxes.seen().size();
  }
  auto* name = dynamic_cast<zuruva::ILabel*>(Control(u"product_name"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::u16string(name->GetText()), u"Vaultiq") << "the running window keeps its language";
}

// The update check from the menu is not silent and centres its window.
TEST_F(MainMenuTest, UpdateChecksOpenlyAndCentred) {
  using TakeFn = void (*)(std::vector<std::vector<std::u16string>>*);
  const vq::platform::Module recorder =
      vq::platform::Module::load_path(vq::platform::program_module_path("libUpdateAgentRecorder.so"));
  const auto take = reinterpret_cast<TakeFn>(recorder.symbol("UpdateRecorderTake"));
  ASSERT_NE(take, nullptr);
  std::vector<std::vector<std::u16string>> calls;
  take(&calls);  // what earlier tests of this process left
  calls.clear();
  Start();
  take(&calls);
  ASSERT_EQ(calls.size(), 1u) << "the start-up's";
  OpenMenuAnd({[&] { Press(u"update"); }});
  calls.clear();
  take(&calls);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0][0], u"CheckUpdateWithAgentV2");
  EXPECT_EQ(calls[0][9], u"0") << "silent";
  EXPECT_EQ(calls[0][13], u"5") << "window position";
}

// "Recovery History" starts the previewer on its history page.
TEST_F(MainMenuTest, RecoveryHistoryOpensThePreviewersHistory) {
  (void)vq::testing::RecoveryTestDataHome();  // the previewer stand-in
  // The previewer is asked for only where the engine can say where files lie.
  const auto saved = g_EngineApi.item_extents_json;
  g_EngineApi.item_extents_json = [](volume_handle*, void*, char*, uint32_t) { return 0; };
  Start();
  const size_t before = vq::testing::GlanceRuns().size();
  OpenMenuAnd({[&] { Press(u"history"); }});
  EXPECT_EQ(vq::testing::NextGlanceRun(before), R"({"args":["--behavior=history"]})");
  g_EngineApi.item_extents_json = saved;
}

TEST_F(MainMenuTest, AMenuLeftWithoutAChoiceDoesNothing) {
  Start();
  BoxAnswerer boxes(session_.desktop());
  OpenMenuAnd({[] { zuruva::MenuWnd::CloseMenus(Hwnd{}); }});
  EXPECT_TRUE(boxes.seen().empty());
  uint32_t stored = 0;
  EXPECT_FALSE(ReadRegistryDword(kConfigKey, u"lang", stored, CurrentUserRoot()));
  EXPECT_TRUE(ends_.empty());
  EXPECT_TRUE(is_window_enabled(main_));
}

}  // namespace
