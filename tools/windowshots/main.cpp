// vq_window_shots OUT_DIR: every page of the installer's, the uninstaller's
// and the update window, in English, Chinese and Russian (the update window
// also in its three themes), as PNG files taken on a private X server
// through the X11 backend, with pinned fonts. The windows run their real
// code; where a page needs the install or removal steps, the steps' posted
// messages are posted here instead.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "common/app_settings.h"
#include "install/core/install_paths.h"
#include "install/core/installer.h"
#include "install/core/setup_app.h"
#include "install/core/setup_messages.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/settings/settings_store.h"
#include "platform/text/utf.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "remover/remover_wnd.h"
#include "remover/uninstall_reasons.h"
#include "remover/uninstaller.h"
#include "setup/windows/setup_dialogs.h"
#include "setup/windows/setup_wnd.h"
#include "tools/windowshots/shot_desktop.h"
#include "updateagent/exe_update_server.h"
#include "updateagent/testing/fake_network.h"
#include "zuruva/core/framework.h"
#include "zuruva/testing/test_support.h"

namespace {

using namespace vq::win;
using update_interface_helper::UpdateTaskInfo;
using windowshots::ShotDesktop;

struct Language {
  int index;
  const char* tag;     // in the file names
  const char16_t* ui;  // the update window's language
};
constexpr Language kLanguages[] = {{0, "en", u"en"}, {1, "zh", u"zh-cn"}, {2, "ru", u"ru"}};

// Runs `step` from inside the next modal loop (a message it dispatches).
constexpr uint32_t kRunStep = WM_APP + 0x51;
LResult StepProc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  if (message != kRunStep)
    return def_window_proc(hwnd, message, wparam, lparam);
  std::unique_ptr<std::function<void()>> step(reinterpret_cast<std::function<void()>*>(lparam));
  (*step)();
  return 0;
}
void QueueStep(std::function<void()> step) {
  static Hwnd window;
  if (!is_window(window)) {
    register_class(vq::win::WndClass{0, &StepProc, vq::win::Cursor{}, u"VqShotStep"});
    window = create_window_ex(0, u"VqShotStep", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, nullptr);
  }
  post_message(window, kRunStep, 0, reinterpret_cast<LParam>(new std::function<void()>(std::move(step))));
}

class Shots {
 public:
  Shots(ShotDesktop& desktop, std::string out) : desktop_(desktop), out_(std::move(out)) {}

  void Take(Hwnd hwnd, const std::string& name) {
    const std::string path = out_ + "/" + name + ".png";
    if (desktop_.Shoot(hwnd, path)) {
      std::printf("%s\n", path.c_str());
    } else {
      std::fprintf(stderr, "vq_window_shots: no shot of %s\n", name.c_str());
      failed_ = true;
    }
  }
  ShotDesktop& desktop() { return desktop_; }
  bool failed() const { return failed_; }

 private:
  ShotDesktop& desktop_;
  std::string out_;
  bool failed_ = false;
};

// A folder chooser and a file system that say yes, and no links opened.
SetupWindowEnvironment QuietSetupEnvironment(int language) {
  SetupWindowEnvironment env;
  env.language = language;
  env.open_url = [](const std::string&) { return true; };
  env.pick_folder = [](Hwnd, const vq::platform::FolderPickRequest&) {
    return vq::platform::FolderPickResult{vq::platform::FolderPickStatus::cancelled, ""};
  };
  env.probe = MakeFileSystemProbe();
  env.is_running = [](const std::string&) { return false; };
  return env;
}

void SetupShots(Shots& shots, const Language& language, const std::string& home) {
  const std::string tag = std::string("setup-") + language.tag;
  vq::platform::SettingsStore settings(home + "/settings-" + language.tag);
  AppSettings app_settings(&settings);
  for (const bool newer_installed : {false, true}) {
    if (newer_installed)
      (void)settings.set_string(kUninstallKey, u"DisplayVersion", u"9.0");  // a scratch store
    CSetupApp app("/dl/Setup", u"en-US", &app_settings);
    InstallerEnvironment env;
    env.user_settings = settings;
    env.data_folder = home + "/data";
    env.own_version = {1, 0, 0, 5};
    env.create_window = [&language](Installer& installer) {
      return CreateSetupWindow(installer, QuietSetupEnvironment(language.index));
    };
    Installer installer(app, std::move(env), nullptr);
    installer.runSetup();
    const Hwnd hwnd = find_window(kSetupWindowClass, nullptr);
    if (newer_installed) {
      shots.Take(hwnd, tag + "-newer-installed");
      destroy_window(hwnd);
      shots.desktop().Settle();
      break;
    }
    shots.Take(hwnd, tag + "-1-step1");
    shots.desktop().Click(hwnd, u"btn_current2");
    shots.Take(hwnd, tag + "-2-step2");
    shots.desktop().Click(hwnd, u"btn_current3");
    shots.desktop().Click(hwnd, u"btn_inst");
    shots.Take(hwnd, tag + "-3-step3-agree-tip");
    shots.desktop().Click(hwnd, u"cb_agree");
    shots.desktop().Click(hwnd, u"btn_current1");
    shots.Take(hwnd, tag + "-4-agreed");
    QueueStep([&] {
      const Hwnd retain = find_window(kRetainWindowClass, nullptr);
      shots.Take(retain, tag + "-5-retain");
      post_message(retain, WM_CLOSE, 0, 0);
    });
    RetainWnd::Show(hwnd);
    // Each message box as the window shows it, without its modal loop.
    const auto message = [&](const char16_t* text, const char16_t* cancel, const char16_t* ok, const char* name) {
      MessageWnd::Show(
          {u"", LoadLangString(text), cancel ? LoadLangString(cancel) : u"", LoadLangString(ok), false, hwnd});
      shots.desktop().Settle();
      const Hwnd box = find_window(kMessageWindowClass, nullptr);
      shots.Take(box, tag + name);
      destroy_window(box);
    };
    message(u"STRID_MERROW_RUNNING_TIPS", u"STRID_MERROW_LATER", u"STRID_MERROW_CONTINUE", "-6-message-running");
    message(u"STRID_MERROW_INST_ERROR_WRITE_FILE", nullptr, u"STRID_MERROW_KNOWN", "-7-message-error");
    message(u"STRID_MERROW_NO_FOLDER_CHOOSER", nullptr, u"STRID_MERROW_KNOWN", "-7-message-no-chooser");
    // A tip shown just before installing starts goes with the folder page.
    shots.desktop().Click(hwnd, u"cb_agree");
    shots.desktop().Click(hwnd, u"btn_inst");
    post_message(hwnd, WM_SETUP_RESULT, 0, kResultStarted);
    post_message(hwnd, WM_SETUP_PROGRESS, 0, 42);
    shots.Take(hwnd, tag + "-8-installing");
    installer.SetWindow(Hwnd{});
    destroy_window(hwnd);
    shots.desktop().Settle();
  }
}

void RemoverShots(Shots& shots, const Language& language, const std::string& home) {
  const std::string tag = std::string("remover-") + language.tag;
  for (const int final_result : {kResultFinished, kResultFailed}) {
    UninstallEnvironment env;
    env.user_settings = vq::platform::SettingsStore(home + "/remover-settings");
    env.data_folder = home + "/remover-data";
    env.create_window = [](Uninstaller& uninstaller) {
      RemoverWindowEnvironment window_env;
      window_env.shuffle = [](int n) {
        std::mt19937 engine(1);
        return ShuffledIndices(n, engine);
      };
      return CreateRemoverWindow(uninstaller, window_env);
    };
    Uninstaller uninstaller(std::move(env), nullptr);
    uninstaller.RemoverRun(false);
    const Hwnd hwnd = find_window(kRemoverWindowClass, nullptr);
    if (final_result == kResultFinished) {
      shots.Take(hwnd, tag + "-1-survey");
      shots.desktop().Click(hwnd, u"cb_2");
      shots.desktop().Click(hwnd, u"cb_6");
      shots.desktop().Click(hwnd, u"re_other_desc");
      shots.desktop().Type(language.index == 1 ? u"找不到我要的文件格式" : u"Needs RAW photo support");
      shots.Take(hwnd, tag + "-2-other");
    }
    post_message(hwnd, WM_SETUP_RESULT, 0, kResultStarted);
    post_message(hwnd, WM_SETUP_PROGRESS, 0, 40);
    if (final_result == kResultFinished)
      shots.Take(hwnd, tag + "-3-progress");
    post_message(hwnd, WM_SETUP_PROGRESS, 0, 100);
    post_message(hwnd, WM_SETUP_RESULT, 0, final_result);
    shots.Take(hwnd, tag + (final_result == kResultFinished ? "-4-done" : "-5-failed"));
    uninstaller.SetWindow(Hwnd{});
    destroy_window(hwnd);
    shots.desktop().Settle();
  }
}

// One update window per page: a fresh task, then what the service says.
void UpdateShots(Shots& shots, const std::string& icon) {
  update_testing::FakeNetwork network;
  ExeUpdateServer server(&network, nullptr, nullptr, UpdateWindowEnvironment{});
  const char16_t* themes[] = {u"hyacinthine", u"glossyblack", u"springgreen"};
  const char* pages[] = {"1-checking",   "2-failed",   "3-answer-description", "4-answer",
                         "5-up-to-date", "6-updating", "7-update-clicked"};
  for (const Language& language : kLanguages) {
    for (const char16_t* theme : themes) {
      for (int page = 0; page < 7; ++page) {
        UpdateTaskInfo task;
        task.app_name = u"Vaultiq";
        task.app_version = u"4.2.0.1";
        task.display_name = u"Vaultiq";
        task.icon_path = vq::text::from_utf8(icon);
        task.theme_name = theme;
        task.international = true;
        task.ui_language = language.ui;
        task.silent = 0;
        task.window_position = 5;
        task.download_page_url = u"https://vaultiq.invalid/download";
        if (!server.CheckUpdateWithAgent(task))
          continue;
        const unsigned int id = network.requests.back().task_id;
        const Hwnd hwnd = find_window(kUpdateWindowClass, nullptr);
        Json::Value offer(Json::objectValue);
        offer["downloadUrl"] = "https://localhost/pkg/x";
        offer["version"] = "4.3.0.12";
        switch (page) {
          case 0: server.OnDownloadProgress(id, false, 35); break;
          case 1: server.OnUpdateInfo(id, false, kAnswerUnreadable, Json::Value(Json::objectValue)); break;
          case 2:
            for (const char* line : {"Deep scan finds 30% more photos", "Faster preview of large videos",
                                     "Recovered folders keep their dates", "Fixes for exFAT cards"})
              offer["versionDesc"].append(line);
            [[fallthrough]];
          case 3: server.OnUpdateInfo(id, true, kAnswerOk, offer); break;
          case 4: server.OnUpdateInfo(id, true, kAnswerOk, Json::Value(Json::objectValue)); break;
          case 5: server.OnDownloadProgress(id, true, 64); break;
          case 6:
            server.OnUpdateInfo(id, true, kAnswerOk, offer);
            // Laid out first, so the click finds the button, which stays off
            // while the download runs.
            shots.desktop().Settle();
            shots.desktop().Click(hwnd, u"btn_update");
            break;
        }
        std::string name = "update-" + std::string(language.tag) + "-" + vq::text::to_utf8(theme) + "-" + pages[page];
        shots.Take(hwnd, name);
        destroy_window(hwnd);
        shots.desktop().Settle();
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vq_window_shots OUT_DIR\n");
    return 2;
  }
  const std::string out = argv[1];
  std::filesystem::create_directories(out);
  vq::platform::ScopedTempFolder home;
  ::setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  zuruva::testing::PinTestFonts();
  std::string why;
  std::unique_ptr<ShotDesktop> desktop = ShotDesktop::Start(&why);
  if (!desktop) {
    std::fprintf(stderr, "vq_window_shots: %s\n", why.c_str());
    return 1;
  }
  Shots shots(*desktop, out);
  for (const Language& language : kLanguages) {
    InitSetupSkin(kSetupSkinResource, language.index);
    SetupShots(shots, language, home.path());
    RemoverShots(shots, language, home.path());
  }
  // The calling program's icon for the update window: the product's.
  const auto icon = zuruva::LoadResourceData(u"resources\\themes\\image\\default\\app_icon.svg");
  const std::string icon_path = home / "app_icon.svg";
  if (icon)
    std::ofstream(icon_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(icon->data()), static_cast<std::streamsize>(icon->size()));
  zuruva::Shutdown();
  UpdateShots(shots, icon_path);
  return shots.failed() ? 1 : 0;
}
