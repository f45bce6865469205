// vq_uidriver --backend headless|x11 --script FILE [--lang en|zh|ru]
//             [--fonts FONTS.conf|system] [--screen WIDTHxHEIGHT]
//             [--trim-box-seen yes] [--disks all|mapped] [--unlock-tool FILE]
//             [--trim-system MOUNTINFO:SYSTEMD_FOLDER]
// Runs the main program in this process with its normal start-up (the disk
// model sees what VQ_DEVICE_MAP maps) and plays the script's steps
// (uidriver_script.h) against it, as a user would, from a thread of its
// own. Prints, one line each, what appears on the way:
//   box: TITLE | TEXT | BUTTONS   a message box opened
//   toast: TEXT                   a toast showed
//   event: TYPE                   a usage event was sent
//   update: EXPORT silent=S position=P language=L
//                                 an update check was made
//   menu NAME                     a menu of the script's "menu" step closed
//   exit CODE                     the program ended on its own (its window
//                                 was closed)
// The program runs in a private home (settings, data, caches), with the
// recording usage-event and update libraries of the build, and without the
// account service; the script's end quits it. With --trim-box-seen the
// one-time TRIM box counts as shown in an earlier run, so a machine with a
// drive that takes TRIM does not open it. With --disks mapped the disk model
// lists only what VQ_DEVICE_MAP maps, not the machine's own disks, so a
// script finds the same tiles on every machine. --unlock-tool stands in for
// cryptsetup (a BitLocker volume stays locked whatever it answers), and
// --trim-system makes the TRIM switch read that mount table and unit
// folder, the program counting as not root (pkexec and systemctl are then
// whatever PATH finds). Text uses the pinned test fonts unless --fonts says
// otherwise. A test tool: never installed.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "common/app_paths.h"
#include "common/app_settings.h"
#include "mainapp/app/app_services.h"
#include "mainapp/app/stand_in_services.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/bitlocker_lock.h"
#include "mainapp/scancore/merrow_manager.h"
#include "mainapp/scancore/telemetry_helper.h"
#include "mainapp/scancore/trim_utils.h"
#include "mainapp/windows/main_wnd.h"
#include "mainapp/windows/process_end.h"
#include "mainapp/windows/update_check.h"
#include "platform/folders/folders.h"
#include "platform/module/module.h"
#include "platform/text/utf.h"
#include "platform/window/message_queue.h"
#include "ui_driver.h"
#include "ui_side.h"
#include "uidriver_script.h"
#include "zuruva.h"
#include "zuruva/core/text_format.h"
#include "zuruva/testing/test_support.h"

// Last: X11's headers define macros (Status) the headers above must not meet.
#include "demo_desktop.h"

namespace {

struct Options {
  std::string backend;
  std::string script;
  std::string lang = "en";
  std::string fonts = zuruva::testing::FontConfigPath();
  int width = 1400;
  int height = 900;
  std::string trim_box_seen = "no";
  std::string unlock_tool;
  std::string trim_system;
  std::string disks = "all";
};

bool Parse(int argc, char** argv, Options& o) {
  std::string screen;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    std::string* slot = key == "--backend"         ? &o.backend
                        : key == "--script"        ? &o.script
                        : key == "--lang"          ? &o.lang
                        : key == "--fonts"         ? &o.fonts
                        : key == "--screen"        ? &screen
                        : key == "--trim-box-seen" ? &o.trim_box_seen
                        : key == "--unlock-tool"   ? &o.unlock_tool
                        : key == "--trim-system"   ? &o.trim_system
                        : key == "--disks"         ? &o.disks
                                                   : nullptr;
    if (slot == nullptr)
      return false;
    *slot = argv[i + 1];
  }
  if (!screen.empty() && std::sscanf(screen.c_str(), "%dx%d", &o.width, &o.height) != 2)
    return false;
  if (!o.trim_system.empty() && o.trim_system.find(':') == std::string::npos)
    return false;
  return argc % 2 == 1 && !o.backend.empty() && !o.script.empty() &&
         (o.lang == "en" || o.lang == "zh" || o.lang == "ru") && (o.disks == "all" || o.disks == "mapped") &&
         o.width >= 640 && o.height >= 480 && o.width <= 8192 && o.height <= 8192;
}

// A home of the run's own: the program's settings, data and caches go there.
bool UsePrivateHome(std::string* folder) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vq-uidriver-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr)
    return false;
  *folder = pattern;
  for (const auto& [variable, sub] : {std::pair{"XDG_CONFIG_HOME", "/config"},
                                      {"XDG_DATA_HOME", "/data"},
                                      {"XDG_CACHE_HOME", "/cache"},
                                      {"XDG_RUNTIME_DIR", "/run"}}) {
    const std::string path = pattern + sub;
    ::mkdir(path.c_str(), 0700);
    ::setenv(variable, path.c_str(), 1);
  }
  return true;
}

// The program's services with the recording usage-event library.
class DriverServices final : public StandInServices {
 public:
  void StartUsageEvents() override {
    TelemetryHelper::GetInstance().InitFrom(vq::platform::program_module_path("libTelemetryFake.so"));
  }
};

std::optional<std::vector<vq::uidriver::Step>> ReadScript(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  int bad_line = 0;
  auto steps = file ? vq::uidriver::ParseScript(text.str(), &bad_line) : std::nullopt;
  if (!steps)
    std::fprintf(stderr, "vq_uidriver: cannot read the script %s (line %d)\n", path.c_str(), bad_line);
  return steps;
}

int Drive(const Options& o, const std::vector<vq::uidriver::Step>& steps) {
  std::string error;
  auto desk = zuruva::demo::DemoDesktop::Open(o.backend, &error, vq::win::Point{o.width, o.height});
  if (!desk) {
    std::fprintf(stderr, "vq_uidriver: %s\n", error.c_str());
    return 1;
  }
  WriteLanguageSetting(o.lang == "zh" ? kLanguageChinese : o.lang == "ru" ? kLanguageRussian : kLanguageEnglish);
  if (o.trim_box_seen == "yes")
    WriteRegistryDword(kConfigKey, kSsdTrimWarningValue, 1, CurrentUserRoot());
  if (!o.unlock_tool.empty())
    SetBitLockerSystemForTesting(o.unlock_tool, [](const std::string&) { return false; });
  if (const size_t colon = o.trim_system.find(':'); colon != std::string::npos)
    SetTrimSystemForTesting(o.trim_system.substr(0, colon), o.trim_system.substr(colon + 1), false);
  SetUpdateLibraryForTesting("libUpdateAgentRecorder.so");
  if (o.disks == "mapped") {
    MerrowManager::GetInstance().SetEnumerationForTesting([] {
      vq::disks::EnumerationOptions mapped;
      mapped.system_disks = false;
      return mapped;
    });
  }
  SetProcessEndForTesting([](int code) {
    std::printf("exit %d\n", code);
    std::fflush(nullptr);
    std::_Exit(code);
  });
  vq::uidriver::UiSide ui;
  bool played = false;
  std::thread driver([&] {
    played = vq::uidriver::Driver(*desk, ui, o.backend == "headless").Run(steps);
    ui.Post([] { vq::win::post_quit_message(0); });
  });
  DriverServices services;
  const std::u16string program = GetProgramFolderFile(kMainExeName);
  const int code = VaultiqMainApp::GetInstance().Run({program}, services,
                                                     AppConfig{"", GetProgramFolderFile(u"NuvLoginServerAbsent")});
  driver.join();
  return played ? code : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: vq_uidriver --backend headless|x11 --script FILE [--lang en|zh|ru] "
                 "[--fonts FONTS.conf|system] [--screen WIDTHxHEIGHT] [--trim-box-seen yes] [--disks all|mapped] "
                 "[--unlock-tool FILE] [--trim-system MOUNTINFO:SYSTEMD_FOLDER]\n");
    return 2;
  }
  const auto steps = ReadScript(o.script);
  if (!steps)
    return 2;
  std::string home;
  if (!UsePrivateHome(&home)) {
    std::fprintf(stderr, "vq_uidriver: no private home\n");
    return 1;
  }
  if (o.fonts != "system" && !zuruva::UseFontConfigFile(o.fonts)) {
    std::fprintf(stderr, "vq_uidriver: cannot load the fonts of %s\n", o.fonts.c_str());
    return 1;
  }
  const int code = Drive(o, *steps);
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return code;
}
