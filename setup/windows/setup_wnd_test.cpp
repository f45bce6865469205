// The installer's window on the headless desktop with a manual clock, over
// the real install steps and the test payload, with the folder chooser, the
// file system probe and the link opener replaced.
#include "setup/windows/setup_wnd.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "common/app_settings.h"
#include "install/core/install_paths.h"
#include "install/core/installer.h"
#include "install/core/setup_messages.h"
#include "install/core/setup_test_support.h"
#include "install/testing/setup_window_test_support.h"
#include "platform/compiler/container_warnings.h"
#include "platform/desktop/modal_folder_pick.h"
#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/process/missing_tool_test_support.h"
#include "platform/process/process_finder.h"
#include "platform/text/utf.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/x11/xvfb_server.h"
#include "setup/windows/setup_dialogs.h"
#include "setup/windows/x11_chooser_test_support.h"
#include "zuruva.h"
#include "zuruva/core/window.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/window_helpers.h"
#include "zuruva_find.h"

namespace {

using namespace setup_testing;
using vq::platform::FolderPickRequest;
using vq::platform::FolderPickResult;
using vq::platform::FolderPickStatus;
using vq::platform::read_whole_file;
using vq::platform::ScopedTempFolder;
using vq::platform::SettingsStore;
using vq::win::Hwnd;
namespace fs = std::filesystem;

constexpr uint64_t kMiB = 1024 * 1024;

class FakeProbe final : public FileSystemProbe {
 public:
  std::optional<MountFacts> mount = MountFacts{500 * kMiB, false, false};
  bool IsFolder(const std::string& path) override { return path.rfind("/missing", 0) != 0; }
  std::optional<MountFacts> Mount(const std::string&) override { return mount; }
  bool CanCreateFiles(const std::string&) override { return true; }
};

class SetupWndTest : public ::testing::Test {
 protected:
  explicit SetupWndTest(int language = 0) : session_(language) {
    fs::create_directories(temp_ / "Desktop");
    setenv("XDG_RUNTIME_DIR", temp_.path().c_str(), 1);
  }
  ~SetupWndTest() override {
    // The window goes before the installer it uses.
    if (const Hwnd left = vq::win::find_window(kSetupWindowClass, nullptr))
      vq::win::destroy_window(left);
    PumpUi();
    OpenInstallGate();
    if (installer_)
      installer_->JoinWorker();
    unsetenv("XDG_RUNTIME_DIR");
  }

  InstallerEnvironment InstallEnv() {
    InstallerEnvironment env;
    env.user_settings = settings_;
    env.data_folder = temp_ / "data";
    env.applications_folder = temp_ / "data/applications";
    env.desktop_folder = temp_ / "Desktop";
    const std::string bytes = read_whole_file(VQ_SETUP_TEST_PAYLOAD);
    payload_.assign(bytes.begin(), bytes.end());
    env.payload = std::span<const uint8_t>(payload_);
    env.own_version = {1, 0, 0, 5};
    env.launch = [this](const std::string& program, const std::vector<std::string>&) {
      launched_.push_back(program);
      return true;
    };
    // The worker waits before its last step until the test has looked at
    // the progress page: a quick install could otherwise end, and close
    // the window, inside the pump that started it.
    env.pause = [this](std::chrono::milliseconds) {
      std::unique_lock lock(gate_mu_);
      gate_cv_.wait(lock, [this] { return gate_open_; });
    };
    env.lang_string = LoadLangString;
    env.stop_wait = std::chrono::seconds(10);
    env.create_window = [this](Installer& installer) { return CreateSetupWindow(installer, WindowEnv()); };
    return env;
  }

  SetupWindowEnvironment WindowEnv() {
    SetupWindowEnvironment env;
    env.language = 0;
    env.open_url = [this](const std::string& url) {
      opened_.push_back(url);
      return true;
    };
    env.pick_folder = [this](Hwnd owner, const FolderPickRequest& request) {
      pick_requests_.push_back(request);
      EXPECT_TRUE(owner);
      if (!desktop_chooser_)
        return next_pick_;
      const FolderPickResult result =
          vq::platform::pick_folder_modal(*vq::platform::make_desktop_folder_picker(), request, owner);
      if (result.status == FolderPickStatus::unavailable) {
        // The message that says so comes next; it is answered, whoever expects it.
        QueueDialogStep(
            kMessageWindowClass,
            [this](Hwnd dialog) {
              no_chooser_message_ = LabelText(dialog, u"lb_text");
              QueueClick(dialog, u"okbtn");
            },
            false);
      }
      return result;
    };
    env.probe = probe_;
    env.is_running = [](const std::string& program) {
      std::map<int, std::string> running;
      return vq::platform::find_processes_by_path(program, running);
    };
    return env;
  }

  // A window run of the installer; its window.
  Hwnd Open() {
    app_ = std::make_unique<CSetupApp>("/dl/Setup", u"en-US", &app_settings_);
    app_->ParseArguments({u"/dl/Setup"});
    installer_ = std::make_unique<Installer>(*app_, InstallEnv(), nullptr);
    EXPECT_TRUE(installer_->runSetup());
    PumpUi();
    return vq::win::find_window(kSetupWindowClass, nullptr);
  }

  // Lets the install go on to its end and runs the thread until the window
  // has gone; its exit code.
  std::optional<int32_t> RunUntilClosed(Hwnd hwnd) {
    OpenInstallGate();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (const std::optional<int32_t> code = PumpUi())
        return code;
      if (!vq::win::is_window(hwnd))
        return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "the setup window did not close within the deadline";
    return std::nullopt;
  }

  void OpenInstallGate() {
    {
      std::lock_guard lock(gate_mu_);
      gate_open_ = true;
    }
    gate_cv_.notify_all();
  }

  void Agree(Hwnd hwnd) {
    zuruva::testing::ClickControl(hwnd, u"cb_agree");
    ASSERT_TRUE(zuruva::FindControlAs<zuruva::ICheckBox>(hwnd, u"cb_agree")->IsSelected());
  }
  void Post(Hwnd hwnd, uint32_t message, int value) {
    vq::win::post_message(hwnd, message, 0, value);
    PumpUi();
  }
  std::string Install() const { return temp_ / "data/Vaultiq"; }

  std::mutex gate_mu_;
  std::condition_variable gate_cv_;
  bool gate_open_ = false;
  SetupSkinSession session_;
  ScopedTempFolder temp_;
  SettingsStore settings_{temp_ / "settings"};
  AppSettings app_settings_{&settings_};
  std::unique_ptr<CSetupApp> app_;
  std::unique_ptr<Installer> installer_;
  std::vector<uint8_t> payload_;
  std::shared_ptr<FakeProbe> probe_ = std::make_shared<FakeProbe>();
  FolderPickResult next_pick_{FolderPickStatus::cancelled, ""};
  bool desktop_chooser_ = false;  // the desktop's own chooser in place of next_pick_
  std::u16string no_chooser_message_;
  std::vector<FolderPickRequest> pick_requests_;
  std::vector<std::string> opened_;
  std::vector<std::string> launched_;
};

TEST_F(SetupWndTest, InstallingNeedsTheAgreementAndTheTipGoesAfterThreeSeconds) {
  const Hwnd hwnd = Open();
  ASSERT_TRUE(hwnd);
  EXPECT_EQ(Page(hwnd, u"tb_bottom"), 0) << "the folder page";
  EXPECT_EQ(LabelText(hwnd, u"lb_folder"), vq::text::from_utf8(Install()));
  EXPECT_FALSE(Visible(hwnd, u"bx_tips"));
  zuruva::testing::ClickControl(hwnd, u"btn_inst");
  EXPECT_TRUE(Visible(hwnd, u"bx_tips"));
  EXPECT_EQ(LabelText(hwnd, u"lb_tips"), u"Please read and agree to the terms first.");
  zuruva::testing::RunFor(2999);
  EXPECT_TRUE(Visible(hwnd, u"bx_tips"));
  zuruva::testing::RunFor(1);
  EXPECT_FALSE(Visible(hwnd, u"bx_tips"));
  EXPECT_EQ(installer_->final_result(), -1) << "nothing was installed";
  EXPECT_FALSE(fs::exists(Install()));
  EXPECT_EQ(Page(hwnd, u"tb_bottom"), 0);
}

TEST_F(SetupWndTest, AgreeingAndInstallingRunsTheStepsAndClosesWithTheirOutcome) {
  const Hwnd hwnd = Open();
  ASSERT_TRUE(hwnd);
  Agree(hwnd);
  zuruva::testing::ClickControl(hwnd, u"btn_inst");
  EXPECT_EQ(Page(hwnd, u"tb_bottom"), 2) << "the progress page";
  EXPECT_FALSE(Enabled(hwnd, u"btn_inst_close")) << "no closing while installing";
  EXPECT_EQ(RunUntilClosed(hwnd), kExitInstalled);
  EXPECT_TRUE(fs::exists(Install() + "/VaultiqMain"));
  EXPECT_EQ(launched_, std::vector<std::string>{Install() + "/VaultiqMain"});
}

TEST_F(SetupWndTest, ClosingBeforeInstallingAsksWhetherToContinue) {
  struct Case {
    const char* name;
    bool agreed;
    const char16_t* answer;  // the RetainWnd control clicked
    bool installs;
    bool tip;
    std::optional<int32_t> exit_code;  // when the window closes at once
  };
  // The one that installs last: an installed product makes the next run an
  // update.
  const Case cases[] = {
      {"continue without the agreement shows the tip", false, u"btn_continue", false, true, std::nullopt},
      {"closing the question closes the installer", true, u"__close", false, false, kExitClosed},
      {"continue with the agreement installs", true, u"btn_continue", true, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Hwnd hwnd = Open();
    ASSERT_TRUE(hwnd);
    if (c.agreed)
      Agree(hwnd);
    bool asked = false;
    QueueClick(hwnd, u"btn_inst_close");
    QueueDialogStep(kRetainWindowClass, [&](Hwnd dialog) {
      asked = true;
      EXPECT_FALSE(vq::win::is_window_enabled(hwnd)) << "the question is modal";
      QueueClick(dialog, c.answer);
    });
    const std::optional<int32_t> code = PumpUi();
    EXPECT_TRUE(asked);
    EXPECT_EQ(code, c.exit_code);
    if (c.exit_code) {
      EXPECT_FALSE(vq::win::is_window(hwnd));
      EXPECT_FALSE(fs::exists(Install()));
      continue;
    }
    EXPECT_TRUE(vq::win::is_window_enabled(hwnd));
    EXPECT_EQ(Visible(hwnd, u"bx_tips"), c.tip);
    EXPECT_EQ(Page(hwnd, u"tb_bottom"), c.installs ? 2 : 0);
    if (c.installs) {
      EXPECT_EQ(RunUntilClosed(hwnd), kExitInstalled);
    } else {
      vq::win::destroy_window(hwnd);
      PumpUi();
    }
    installer_->JoinWorker();
  }
}

TEST_F(SetupWndTest, WhileInstallingTheTipGoesAndTheWindowManagerCannotClose) {
  struct Case {
    const char* name;
    std::function<void(Hwnd)> close;
  };
  const Case cases[] = {
      {"Alt+F4",
       [](Hwnd) {
         zuruva::testing::TestDesktop().key_down(vq::win::VK_MENU);
         zuruva::testing::PressKey(vq::win::VK_F4);
         zuruva::testing::TestDesktop().key_up(vq::win::VK_MENU);
       }},
      // What the X11 backend posts when the window manager asks to close.
      {"the window manager's close",
       [](Hwnd hwnd) { vq::win::post_message(hwnd, vq::win::WM_SYSCOMMAND, vq::win::SC_CLOSE, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Hwnd hwnd = Open();
    ASSERT_TRUE(hwnd);
    zuruva::testing::ClickControl(hwnd, u"btn_inst");
    ASSERT_TRUE(Visible(hwnd, u"bx_tips")) << "not agreed yet";
    Post(hwnd, WM_SETUP_RESULT, kResultStarted);
    EXPECT_FALSE(Visible(hwnd, u"bx_tips")) << "the tip would float over the progress page";
    EXPECT_EQ(Page(hwnd, u"tb_bottom"), 2);

    bool asked = false;
    QueueDialogStep(
        kRetainWindowClass,
        [&](Hwnd dialog) {
          asked = true;
          QueueClick(dialog, u"__close");
        },
        false);
    c.close(hwnd);
    EXPECT_EQ(PumpUi(), std::nullopt) << "the installer went on";
    EXPECT_FALSE(asked) << "nothing asked whether to leave";
    EXPECT_TRUE(vq::win::is_window(hwnd));
    if (!vq::win::is_window(hwnd))
      continue;
    EXPECT_EQ(Page(hwnd, u"tb_bottom"), 2);
    Post(hwnd, WM_SETUP_RESULT, kResultFinished);
    EXPECT_FALSE(vq::win::is_window(hwnd)) << "the run's end closes it";
  }
}

TEST_F(SetupWndTest, ProgressReadsInstalledPercent) {
  const Hwnd hwnd = Open();
  ASSERT_TRUE(hwnd);
  Post(hwnd, WM_SETUP_RESULT, kResultStarted);
  Post(hwnd, WM_SETUP_PROGRESS, 42);
  EXPECT_EQ(Page(hwnd, u"tb_bottom"), 2);
  EXPECT_EQ(LabelText(hwnd, u"lb_insting"), u"Installed 42%");
  EXPECT_EQ(zuruva::FindControlAs<zuruva::IProgress>(hwnd, u"pg_insting")->GetValue(), 42.0);
}

TEST_F(SetupWndTest, NoticesShowTheirMessageAndOnlyTheFinalResultEndsTheRun) {
  struct Case {
    const char* name;
    std::vector<int> results;
    std::u16string message;  // empty: no message
    std::optional<int32_t> exit_code;
  };
  const Case cases[] = {
      {"4 then 2: another folder may be tried", {4, 2}, u"Failed to create installation folder.", std::nullopt},
      {"5 then 2: another folder may be tried",
       {5, 2},
       u"Cannot write to installation folder. Permission denied.",
       std::nullopt},
      {"3 then 2 closes", {3, 2}, u"Failed to extract files.", kExitFailed},
      {"8 then 2 closes", {8, 2}, u"Built-in installer files not found.", kExitFailed},
      {"9 then 2 closes", {9, 2}, u"Failed to process installer files.", kExitFailed},
      {"6 and 7 close nothing; 1 does", {6, 7, 1}, u"", kExitInstalled},
      {"codes above 9 are ignored", {10, 1}, u"", kExitInstalled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Hwnd hwnd = Open();
    ASSERT_TRUE(hwnd);
    Post(hwnd, WM_SETUP_RESULT, kResultStarted);
    std::u16string shown;
    if (!c.message.empty()) {
      QueueDialogStep(kMessageWindowClass, [&](Hwnd dialog) {
        shown = LabelText(dialog, u"lb_text");
        EXPECT_FALSE(Visible(dialog, u"cancelbtn")) << "one button";
        EXPECT_EQ(LabelText(dialog, u"okbtn"), u"Got it");
        QueueClick(dialog, u"okbtn");
      });
    }
    std::optional<int32_t> code;
    for (int result : c.results) {
      vq::win::post_message(hwnd, WM_SETUP_RESULT, 0, result);
      if (std::optional<int32_t> ended = PumpUi())
        code = ended;
      if (result != c.results.back()) {
        EXPECT_TRUE(vq::win::is_window(hwnd)) << "a notice closes nothing";
      }
    }
    EXPECT_EQ(shown, c.message);
    EXPECT_EQ(code, c.exit_code);
    if (!c.exit_code) {
      EXPECT_EQ(Page(hwnd, u"tb_bottom"), 0) << "back to the folder page";
      EXPECT_TRUE(Enabled(hwnd, u"btn_inst_close"));
      vq::win::destroy_window(hwnd);
      PumpUi();
    }
  }
}

TEST_F(SetupWndTest, AFinalResultWaitsForTheMessageTheUserIsReading) {
  const Hwnd hwnd = Open();
  ASSERT_TRUE(hwnd);
  Post(hwnd, WM_SETUP_RESULT, kResultStarted);
  bool still_open = false;
  QueueDialogStep(kMessageWindowClass, [&](Hwnd dialog) {
    // The worker's final result arrives while the message is open.
    vq::win::post_message(hwnd, WM_SETUP_RESULT, 0, kResultFailed);
    PumpUi();
    still_open = vq::win::is_window(hwnd) && vq::win::is_window(dialog);
    QueueClick(dialog, u"okbtn");
  });
  vq::win::post_message(hwnd, WM_SETUP_RESULT, 0, kResultItemFailed);
  EXPECT_EQ(PumpUi(), kExitFailed);
  EXPECT_TRUE(still_open);
}

// GCC 12 at -O3 takes a std::string's inline buffer for uninitialised memory.
VQ_CONTAINER_WARNINGS_OFF
TEST_F(SetupWndTest, TheChosenFolderIsCheckedBeforeItIsTaken) {
  struct Case {
    const char* name;
    FolderPickResult pick;
    std::optional<MountFacts> mount;
    std::u16string tip;  // empty: none
    std::string install;
  };
  const std::string kept = temp_ / "data/Vaultiq";
  const Case cases[] = {
      {"a good folder",
       {FolderPickStatus::chosen, "/srv/apps"},
       MountFacts{500 * kMiB, false, false},
       u"",
       "/srv/apps/Vaultiq"},
      {"50 MiB free",
       {FolderPickStatus::chosen, "/srv/small"},
       MountFacts{50 * kMiB, false, false},
       u"Not enough space in the selected folder. Please choose another location.",
       kept},
      {"a read-only mount",
       {FolderPickStatus::chosen, "/media/cd"},
       MountFacts{500 * kMiB, true, false},
       u"Selected folder is not writable. Please choose another location.",
       kept},
      {"a folder that is gone",
       {FolderPickStatus::chosen, "/missing/x"},
       MountFacts{500 * kMiB, false, false},
       u"Selected folder is not valid for installation. Please choose another location.",
       kept},
      {"cancelled", {FolderPickStatus::cancelled, ""}, MountFacts{500 * kMiB, false, false}, u"", kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Hwnd hwnd = Open();
    ASSERT_TRUE(hwnd);
    next_pick_ = c.pick;
    probe_->mount = c.mount;
    pick_requests_.clear();
    zuruva::testing::ClickControl(hwnd, u"btn_browse");
    ASSERT_EQ(pick_requests_.size(), 1u);
    EXPECT_EQ(pick_requests_[0].title, "Select folder");
    EXPECT_EQ(pick_requests_[0].start_folder, temp_ / "data");
    EXPECT_EQ(Visible(hwnd, u"bx_tips"), !c.tip.empty());
    if (!c.tip.empty()) {
      EXPECT_EQ(LabelText(hwnd, u"lb_tips"), c.tip);
    }
    EXPECT_EQ(installer_->GetInstallDir(), c.install);
    EXPECT_EQ(LabelText(hwnd, u"lb_folder"), vq::text::from_utf8(c.install));
    vq::win::destroy_window(hwnd);
    PumpUi();
  }
}
VQ_CONTAINER_WARNINGS_ON

class SetupWndInChineseTest : public SetupWndTest {
 protected:
  SetupWndInChineseTest() : SetupWndTest(1) {
    // A C locale, and a session bus where no portal answers.
    for (const char* name : {"LANG", "LC_CTYPE", "LC_MESSAGES", "LANGUAGE"})
      env_.set(name, nullptr);
    env_.set("LC_ALL", "C");
    env_.set("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (temp_ / "no-bus")).c_str());
    desktop_chooser_ = true;
  }

  vq::platform::ScopedEnv env_;
};

TEST_F(SetupWndInChineseTest, UnderTheCLocaleZenityShowsTheChineseTitleAndTheChoiceIsTaken) {
  if (!vq::win::x11::program_exists("zenity"))
    VQ_SKIP_MISSING_TOOL() << "no zenity; tools/install-deps.sh installs it";
  std::string why;
  std::unique_ptr<vq::win::x11::XvfbServer> server = vq::win::x11::XvfbServer::start({}, &why);
  if (!server)
    VQ_SKIP_MISSING_TOOL() << "no X server for zenity: " << why;
  env_.set("DISPLAY", server->display().c_str());
  const std::string chosen = temp_ / "chosen folder";
  fs::create_directories(chosen);
  const Hwnd hwnd = Open();
  ASSERT_TRUE(hwnd);

  // A user at the chooser, on a thread of its own: this one waits in it.
  std::atomic<bool> shown{false};
  std::thread hands(
      [&] { shown = TypeIntoFolderChooser(server->display(), "选择文件夹", vq::text::from_utf8(chosen + "/")); });
  zuruva::testing::ClickControl(hwnd, u"btn_browse");  // back once the chooser answered
  hands.join();
  EXPECT_TRUE(shown) << "zenity refused its title or never showed";
  EXPECT_EQ(no_chooser_message_, u"");
  EXPECT_EQ(installer_->GetInstallDir(), chosen + "/Vaultiq");
  EXPECT_EQ(LabelText(hwnd, u"lb_folder"), vq::text::from_utf8(chosen + "/Vaultiq"));
}

TEST_F(SetupWndInChineseTest, WhereNoChooserCanOpenAMessageSaysSo) {
  struct Case {
    const char* name;
    const char* path;  // null: PATH as it is
    bool needs_zenity;
  };
  const std::string empty = temp_ / "empty";
  fs::create_directories(empty);
  const Case cases[] = {
      {"no zenity", empty.c_str(), false},
      {"zenity without a display", nullptr, true},
  };
  env_.set("DISPLAY", nullptr);
  env_.set("WAYLAND_DISPLAY", nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_zenity && !vq::win::x11::program_exists("zenity"))
      VQ_SKIP_MISSING_TOOL() << "no zenity; tools/install-deps.sh installs it";
    vq::platform::ScopedEnv path;
    if (c.path != nullptr)
      path.set("PATH", c.path);
    const Hwnd hwnd = Open();
    ASSERT_TRUE(hwnd);
    no_chooser_message_.clear();
    zuruva::testing::ClickControl(hwnd, u"btn_browse");
    EXPECT_EQ(no_chooser_message_, u"无法在此桌面上打开文件夹选择窗口。仍可将 Vaultiq 安装到所示的文件夹。");
    EXPECT_EQ(installer_->GetInstallDir(), Install()) << "the folder shown stays";
    EXPECT_TRUE(vq::win::is_window_enabled(hwnd));
    vq::win::destroy_window(hwnd);
    PumpUi();
  }
}

TEST_F(SetupWndTest, TheStepsTurnEveryFiveSecondsAndAnIndicatorRestartsThePeriod) {
  const Hwnd hwnd = Open();
  ASSERT_TRUE(hwnd);
  const auto indicator = [hwnd](const char16_t* name) {
    return std::u16string(zuruva::FindControlAs<zuruva::IControl>(hwnd, name)->GetBkImage());
  };
  EXPECT_EQ(Page(hwnd, u"tb_animation"), 0);
  zuruva::testing::RunFor(5000);
  EXPECT_EQ(Page(hwnd, u"tb_animation"), 1);
  EXPECT_EQ(indicator(u"btn_current2"), u"./step_select.svg");
  zuruva::testing::RunFor(2500);
  zuruva::testing::ClickControl(hwnd, u"btn_current2");
  EXPECT_EQ(Page(hwnd, u"tb_animation"), 1) << "vb_setp2";
  EXPECT_EQ(indicator(u"btn_current1"), u"./step_unselect.svg");
  EXPECT_EQ(indicator(u"btn_current2"), u"./step_select.svg");
  zuruva::testing::RunFor(4999);
  EXPECT_EQ(Page(hwnd, u"tb_animation"), 1) << "the period started again at the click";
  zuruva::testing::RunFor(1);
  EXPECT_EQ(Page(hwnd, u"tb_animation"), 2);
  EXPECT_EQ(indicator(u"btn_current3"), u"./step_select.svg");
  zuruva::testing::ClickControl(hwnd, u"btn_step3");
  EXPECT_EQ(Page(hwnd, u"tb_animation"), 0) << "the third picture moves on to the first step";
}

TEST_F(SetupWndTest, TheLinksOpenTheLanguagesPages) {
  const Hwnd hwnd = Open();
  ASSERT_TRUE(hwnd);
  zuruva::testing::ClickControl(hwnd, u"btn_use_agreement");
  zuruva::testing::ClickControl(hwnd, u"btn_privacy");
  EXPECT_EQ(opened_, (std::vector<std::string>{"https://www.vaultiq.invalid/en/license/vaultiq/",
                                               "https://www.vaultiq.invalid/en/privacy/"}));
}

TEST_F(SetupWndTest, ARunningMainProgramIsNamedAndStoppedOnlyWhenTheUserGoesOn) {
  // The default folder holds no product (no update), the chosen one holds
  // a running main program.
  const std::string other = temp_ / "other";
  fs::create_directories(other + "/Vaultiq");
  Sleeper main_program(other + "/Vaultiq/VaultiqMain");
  const Hwnd hwnd = Open();
  ASSERT_TRUE(hwnd);
  next_pick_ = {FolderPickStatus::chosen, other};
  zuruva::testing::ClickControl(hwnd, u"btn_browse");
  ASSERT_EQ(installer_->GetInstallDir(), other + "/Vaultiq");
  Agree(hwnd);
  struct Case {
    const char16_t* answer;
    bool installs;
  };
  for (const Case& c : {Case{u"cancelbtn", false}, Case{u"okbtn", true}}) {
    SCOPED_TRACE(vq::text::to_utf8(c.answer));
    std::u16string text;
    QueueClick(hwnd, u"btn_inst");
    QueueDialogStep(kMessageWindowClass, [&](Hwnd dialog) {
      text = LabelText(dialog, u"lb_text");
      EXPECT_EQ(LabelText(dialog, u"okbtn"), u"Continue");
      EXPECT_EQ(LabelText(dialog, u"cancelbtn"), u"Not Now");
      QueueClick(dialog, c.answer);
    });
    PumpUi();
    EXPECT_EQ(text, u"Vaultiq is running. It will be closed to continue the installation.");
    EXPECT_EQ(Page(hwnd, u"tb_bottom"), c.installs ? 2 : 0);
    EXPECT_TRUE(vq::win::is_window(hwnd)) << "Not Now leaves the installer open";
  }
  EXPECT_EQ(RunUntilClosed(hwnd), kExitInstalled);
  EXPECT_EQ(main_program.Reap(), SIGKILL) << "the install steps stopped it";
  EXPECT_TRUE(fs::exists(other + "/Vaultiq/readme.txt"));
}

TEST_F(SetupWndTest, ANewerInstalledVersionShowsOnlyTheExitPage) {
  ASSERT_EQ(settings_.set_string(kUninstallKey, u"DisplayVersion", u"2.0"), vq::platform::SettingsStatus::Ok);
  const Hwnd hwnd = Open();
  ASSERT_TRUE(hwnd);
  EXPECT_EQ(Page(hwnd, u"tb_bottom"), 1);
  QueueClick(hwnd, u"btn_instexit");
  EXPECT_EQ(PumpUi(), kExitRefused);
  EXPECT_FALSE(fs::exists(Install()));
}

TEST_F(SetupWndTest, TheKeyboardAloneAgreesAndInstalls) {
  const Hwnd hwnd = Open();
  ASSERT_TRUE(hwnd);
  zuruva::Window* window = zuruva::testing::WindowOf(hwnd);
  const auto tab_to = [window](const char16_t* name) {
    for (int i = 0; i < 40; ++i) {
      zuruva::testing::PressKey(vq::win::VK_TAB);
      if (window->GetFocusControl() != nullptr && window->GetFocusControl()->name() == name)
        return true;
    }
    return false;
  };
  ASSERT_TRUE(tab_to(u"cb_agree"));
  zuruva::testing::PressKey(vq::win::VK_SPACE);
  EXPECT_TRUE(zuruva::FindControlAs<zuruva::ICheckBox>(hwnd, u"cb_agree")->IsSelected());
  ASSERT_TRUE(tab_to(u"btn_inst"));
  zuruva::testing::PressKey(vq::win::VK_RETURN);
  EXPECT_EQ(Page(hwnd, u"tb_bottom"), 2);
  EXPECT_EQ(RunUntilClosed(hwnd), kExitInstalled);
}

}  // namespace
