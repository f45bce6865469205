// The uninstall window on the headless desktop with a manual clock, over
// the real removal steps in a private folder.
#include "remover/remover_wnd.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/app_settings.h"
#include "install/core/install_manifest.h"
#include "install/core/install_paths.h"
#include "install/core/setup_app.h"
#include "install/core/setup_messages.h"
#include "install/testing/setup_window_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/paint.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "remover/remover_test_support.h"
#include "remover/uninstall_reasons.h"
#include "remover/uninstaller.h"
#include "zuruva/core/window.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/window_helpers.h"
#include "zuruva_find.h"

namespace {

using namespace setup_testing;
using remover_testing::Exists;
using remover_testing::Touch;
using vq::platform::ScopedTempFolder;
using vq::platform::SettingsStore;
using vq::win::Hwnd;
namespace fs = std::filesystem;

class RemoverWndTest : public ::testing::Test {
 protected:
  RemoverWndTest() {
    setenv("XDG_RUNTIME_DIR", temp_.path().c_str(), 1);
    fs::create_directories(temp_ / "Desktop");
    // The product in its default folder, the data folder's Vaultiq.
    Touch(Install() + "/VaultiqMain");
    Touch(Install() + "/readme.txt");
    EXPECT_TRUE(WriteInstallManifest(Install(), {"VaultiqMain", "readme.txt"}));
  }
  ~RemoverWndTest() override {
    if (const Hwnd left = vq::win::find_window(kRemoverWindowClass, nullptr))
      vq::win::destroy_window(left);
    PumpUi();
    if (uninstaller_)
      uninstaller_->JoinWorker();
    unsetenv("XDG_RUNTIME_DIR");
  }

  RemoverWindowEnvironment WindowEnv() {
    RemoverWindowEnvironment env;
    env.shuffle = [this](int n) {
      std::mt19937 engine(seed_);
      return ShuffledIndices(n, engine);
    };
    env.launch = ProcessRemoverWindowEnvironment().launch;
    return env;
  }

  // A window run of the uninstaller; its window.
  Hwnd Open() {
    UninstallEnvironment env;
    env.user_settings = settings_;
    env.data_folder = temp_ / "data";
    env.applications_folder = temp_ / "data/applications";
    env.desktop_folder = temp_ / "Desktop";
    env.lang_string = LoadLangString;
    env.create_window = [this](Uninstaller& uninstaller) { return CreateRemoverWindow(uninstaller, WindowEnv()); };
    uninstaller_ = std::make_unique<Uninstaller>(std::move(env), nullptr);
    EXPECT_TRUE(uninstaller_->RemoverRun(false));
    PumpUi();
    return vq::win::find_window(kRemoverWindowClass, nullptr);
  }

  // Runs the thread until the final page shows (the worker removes).
  bool RunUntilFinalPage(Hwnd hwnd) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      PumpUi();
      if (Page(hwnd, u"vb_removering_tab") == 2 && Enabled(hwnd, u"btn_remover_close"))
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "the final page did not show within the deadline";
    return false;
  }

  std::vector<std::u16string> Reasons(Hwnd hwnd) {
    std::vector<std::u16string> texts;
    for (const char16_t* name : {u"cb_1", u"cb_2", u"cb_3", u"cb_4", u"cb_5", u"cb_6"})
      texts.push_back(LabelText(hwnd, name));
    return texts;
  }

  std::string Install() const { return temp_ / "data/Vaultiq"; }

  SetupSkinSession session_;
  ScopedTempFolder temp_;
  SettingsStore settings_{temp_ / "settings"};
  std::unique_ptr<Uninstaller> uninstaller_;
  unsigned seed_ = 1;
};

TEST_F(RemoverWndTest, TwoSeedsGiveTwoOrdersOfTheReasonsAndOtherIsLast) {
  std::vector<std::vector<std::u16string>> orders;
  for (unsigned seed : {1u, 2u}) {
    SCOPED_TRACE(seed);
    seed_ = seed;
    const Hwnd hwnd = Open();
    ASSERT_TRUE(hwnd);
    EXPECT_EQ(Page(hwnd, u"tb_content"), 0) << "the survey";
    orders.push_back(Reasons(hwnd));
    EXPECT_EQ(orders.back().back(), u"Other");
    std::vector<std::u16string> five(orders.back().begin(), orders.back().end() - 1);
    std::sort(five.begin(), five.end());
    EXPECT_EQ(five, (std::vector<std::u16string>{u"I found a more user-friendly alternative.",
                                                 u"I have recovered my data using this software.",
                                                 u"Poor experience; complicated and hard to use.",
                                                 u"Recovery success rate is low.", u"The product price is too high."}));
    vq::win::destroy_window(hwnd);
    PumpUi();
  }
  EXPECT_NE(orders[0], orders[1]);
}

// The counter's colour as painted: red or grey pixels inside it.
struct CounterInk {
  bool red = false;
  bool grey = false;
};
CounterInk InkOf(Hwnd hwnd) {
  vq::win::update_window(hwnd);
  zuruva::Window* window = zuruva::testing::WindowOf(hwnd);
  const zuruva::Rect r = window->FindControl(u"re_other_desc_len")->GetScrolledPos();
  CounterInk ink;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      const uint32_t c = zuruva::testing::ColorAt(*window->GetRender(), x, y);
      const int red = (c >> 16) & 0xFF, green = (c >> 8) & 0xFF, blue = c & 0xFF;
      ink.red |= red > 200 && green < 140 && blue < 140;
      ink.grey |= red < 230 && red > 120 && std::abs(red - green) < 12 && std::abs(red - blue) < 12;
    }
  }
  return ink;
}

TEST_F(RemoverWndTest, OtherShowsTheTextBoxWhoseCounterTurnsRedAtFifty) {
  const Hwnd hwnd = Open();
  ASSERT_TRUE(hwnd);
  EXPECT_EQ(Page(hwnd, u"other_reason_userino_tab"), 0);
  zuruva::testing::ClickControl(hwnd, u"cb_6");
  EXPECT_EQ(Page(hwnd, u"other_reason_userino_tab"), 1) << "the text box shows";
  auto* counter = zuruva::FindControlAs<zuruva::IRichEdit>(hwnd, u"re_other_desc_len");
  EXPECT_EQ(std::u16string(counter->GetText()), u"0/50");
  zuruva::testing::ClickControl(hwnd, u"re_other_desc");
  zuruva::testing::TestDesktop().type_text(std::u16string(49, u'a'));
  PumpUi();
  EXPECT_EQ(std::u16string(counter->GetText()), u"49/50");
  CounterInk ink = InkOf(hwnd);
  EXPECT_TRUE(ink.grey && !ink.red) << "49 in grey";
  zuruva::testing::TestDesktop().type_text(u"bc");
  PumpUi();
  EXPECT_EQ(std::u16string(counter->GetText()), u"50/50");
  EXPECT_EQ(std::u16string_view(zuruva::FindControlAs<zuruva::IRichEdit>(hwnd, u"re_other_desc")->GetText()).size(),
            50u)
      << "the 51st character is refused";
  ink = InkOf(hwnd);
  EXPECT_TRUE(ink.red && !ink.grey) << "50 in red";
  zuruva::testing::PressKey(vq::win::VK_BACK);
  EXPECT_EQ(std::u16string(counter->GetText()), u"49/50");
  EXPECT_TRUE(InkOf(hwnd).grey);
  zuruva::testing::ClickControl(hwnd, u"cb_6");
  EXPECT_EQ(Page(hwnd, u"other_reason_userino_tab"), 0) << "unchecked: the text box goes";
  EXPECT_FALSE(zuruva::FindControlAs<zuruva::IControl>(hwnd, u"re_userinfo")) << "no e-mail field";
}

TEST_F(RemoverWndTest, CloseIsDisabledWhileRemovingAndTheFinalPageSaysHowItWent) {
  struct Case {
    const char* name;
    bool foreign_folder;  // the registered folder is not the installer's
    std::u16string finish;
  };
  const Case cases[] = {
      {"everything goes", false, u"Uninstallation complete! We’ll keep improving. Welcome back anytime!"},
      {"a folder the installer never marked stays", true,
       u"Uninstallation could not be completed. Some files of Vaultiq may remain."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.foreign_folder) {
      Touch(temp_ / "home/documents/report.txt");
      ASSERT_EQ(settings_.set_string(kAppPathsKey, u"Path", vq::text::from_utf8(temp_ / "home")),
                vq::platform::SettingsStatus::Ok);
    }
    const Hwnd hwnd = Open();
    ASSERT_TRUE(hwnd);
    zuruva::testing::ClickControl(hwnd, u"btn_remover_reason");
    EXPECT_EQ(Page(hwnd, u"tb_content"), 1);
    ASSERT_TRUE(RunUntilFinalPage(hwnd));
    EXPECT_EQ(LabelText(hwnd, u"lb_removering"), u"Uninstalled 100%");
    EXPECT_EQ(LabelText(hwnd, u"lb_remover_finish"), c.finish);
    EXPECT_FALSE(Exists(Install())) << "the data folder with the product is gone";
    EXPECT_EQ(Exists(temp_ / "home/documents/report.txt"), c.foreign_folder);
    QueueClick(hwnd, u"btn_removerok");
    EXPECT_EQ(PumpUi(), 0);
    EXPECT_FALSE(vq::win::is_window(hwnd));
    uninstaller_->JoinWorker();
  }
}

// What the worker posts, posted by the test: while it removes, nothing
// closes the window.
TEST_F(RemoverWndTest, WhileRemovingTheWindowCannotBeClosed) {
  const Hwnd hwnd = Open();
  ASSERT_TRUE(hwnd);
  vq::win::post_message(hwnd, WM_SETUP_RESULT, 0, kResultStarted);
  vq::win::post_message(hwnd, WM_SETUP_PROGRESS, 0, 40);
  PumpUi();
  EXPECT_EQ(Page(hwnd, u"tb_content"), 1);
  EXPECT_EQ(Page(hwnd, u"vb_removering_tab"), 1) << "the progress";
  EXPECT_EQ(LabelText(hwnd, u"lb_removering"), u"Uninstalled 40%");
  EXPECT_FALSE(Enabled(hwnd, u"btn_remover_close"));
  vq::win::post_message(hwnd, vq::win::WM_CLOSE, 0, 0);  // as the window manager would
  EXPECT_EQ(PumpUi(), std::nullopt);
  EXPECT_TRUE(vq::win::is_window(hwnd)) << "nothing closes the window while it removes";
  vq::win::post_message(hwnd, WM_SETUP_RESULT, 0, kResultFinished);
  PumpUi();
  EXPECT_EQ(Page(hwnd, u"vb_removering_tab"), 2);
  EXPECT_TRUE(Enabled(hwnd, u"btn_remover_close"));
  QueueClick(hwnd, u"btn_remover_close");
  EXPECT_EQ(PumpUi(), 0);
}

// The real start: the install folder's main program is a stub that records
// its arguments.
TEST_F(RemoverWndTest, KeepUsingStartsTheMainProgramAndRemovesNothing) {
  fs::copy_file(VQ_SETUP_STUB_MAIN, Install() + "/VaultiqMain", fs::copy_options::overwrite_existing);
  const std::string record = temp_ / "record";
  setenv("VQ_STUB_MAIN_RECORD", record.c_str(), 1);
  const Hwnd hwnd = Open();
  ASSERT_TRUE(hwnd);
  QueueClick(hwnd, u"btn_remover_cancle_reason");
  EXPECT_EQ(PumpUi(), 0) << "the window closed";
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((seen = vq::platform::read_whole_file(record)).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  unsetenv("VQ_STUB_MAIN_RECORD");
  EXPECT_EQ(seen, "--from=unsetup\n");
  EXPECT_TRUE(Exists(Install() + "/readme.txt")) << "nothing was removed";
}

}  // namespace
