// The uninstaller's work: stopping the product's running programs of this
// user, deleting the installed files and the user data folder, the desktop
// entries and the registration, with the three statistics events
// "clientUninstall_view", "clientUninstall_click" and
// "clientUninstall_finish" (entry "remover").
//
// The install folder is emptied only by its install manifest
// (installed_files.h): a folder the registration names but the installer
// never marked is left as it is. The user data folder (<XDG data>/Vaultiq,
// the default install folder too) is the product's own and goes whole.
// The machine-identifier cache and the telemetry cache stay.
//
// A window run would run the removal on a worker thread that posts
// WM_SETUP_PROGRESS and WM_SETUP_RESULT to the window; the uninstall window
// does not exist yet, so every run is silent: the removal runs inline on the
// calling thread and posts nothing. Every step runs whatever the outcome of
// the one before.
//
// One Uninstaller per process, on the main thread.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/settings/settings_store.h"

class CxLogger;

inline constexpr char16_t kRemoverWindowClass[] = u"MerrowRemoverWndClass";
inline constexpr char16_t kRemoverEntry[] = u"remover";

// Everything the steps reach outside the process; ProcessUninstallEnvironment
// gives the real ones, tests their own.
struct UninstallEnvironment {
  vq::platform::SettingsStore user_settings{""};
  std::string data_folder;          // the user's application-data folder
  std::string applications_folder;  // where desktop entries of programs go
  std::string desktop_folder;
  std::function<void(std::u16string_view event, std::u16string_view channel)> report;
  std::function<std::u16string(const char16_t* id)> lang_string;
  std::chrono::milliseconds stop_wait{1000};
};

UninstallEnvironment ProcessUninstallEnvironment();

class Uninstaller {
 public:
  Uninstaller(UninstallEnvironment environment, CxLogger* logger);

  // The first event, then the removal (the whole of it, inline).
  void RemoverRun();
  // "clientUninstall_click", then the steps.
  bool StartUninstall();
  void UninstallThread();

  const std::string& install_folder() const { return install_folder_; }
  // The folder the user data lives in.
  std::string user_data_folder() const;

  bool KillProductProcesses();
  void DeleteProductFiles();
  void DeleteShortcuts();
  // True when both keys under the user's hive are gone.
  bool DeleteProductRegistry();

 private:
  void Log(std::u16string_view text);
  void Report(std::u16string_view event);

  UninstallEnvironment env_;
  CxLogger* logger_;
  std::string install_folder_;
  std::u16string channel_;  // read before the settings go, for every event
};
