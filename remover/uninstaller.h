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
// The account service's URL-scheme handlers for the install folder's
// program go with the registration, nothing else of the desktop's lists.
// The machine-identifier cache and the telemetry cache stay.
//
// A silent run removes inline on the calling thread and posts nothing. A
// window run (remover/remover_wnd.h) removes on a worker thread that posts
// WM_SETUP_PROGRESS (10 ... 100) and WM_SETUP_RESULT to the window: 0 when
// it starts, then one final result, 1 when everything is gone or 2 when
// something of the product stays (a file that could not go, or an install
// folder without the installer's manifest, which is left alone). Every step
// runs whatever the outcome of the one before.
//
// One Uninstaller per process, on the main thread; it joins its worker when
// it is destroyed. Shared with the worker: the install folder and the
// window handle, both fixed before it starts.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/settings/settings_store.h"
#include "platform/thread/thread.h"
#include "platform/window/win_types.h"

class CxLogger;
class Uninstaller;

inline constexpr char16_t kRemoverWindowClass[] = u"MerrowRemoverWndClass";
inline constexpr char16_t kRemoverEntry[] = u"remover";

// Everything the steps reach outside the process; ProcessUninstallEnvironment
// gives the real ones, tests their own.
struct UninstallEnvironment {
  vq::platform::SettingsStore user_settings{""};
  std::string data_folder;          // the user's application-data folder
  std::string applications_folder;  // where desktop entries of programs go
  std::string config_folder;        // the user's configuration folder (mimeapps.list)
  std::string desktop_folder;
  std::function<void(std::u16string_view event, std::u16string_view channel)> report;
  std::function<std::u16string(const char16_t* id)> lang_string;
  // Makes the uninstall window for a window run; false when it could not.
  std::function<bool(Uninstaller&)> create_window;
  std::chrono::milliseconds stop_wait{1000};
};

UninstallEnvironment ProcessUninstallEnvironment();

class Uninstaller {
 public:
  Uninstaller(UninstallEnvironment environment, CxLogger* logger);
  ~Uninstaller();
  Uninstaller(const Uninstaller&) = delete;
  Uninstaller& operator=(const Uninstaller&) = delete;

  // The first event, then the whole removal inline (silent), or the
  // uninstall window: true when a window was made and the message loop
  // must run (a second window run brings the first one's window forward).
  bool RemoverRun(bool silent = true);
  // "clientUninstall_click", then the steps: on a worker when a window is
  // set, else inline.
  bool StartUninstall();
  void UninstallThread();
  void JoinWorker();

  void SetWindow(vq::win::Hwnd window) { window_ = window; }

  const std::string& install_folder() const { return install_folder_; }
  // The folder the user data lives in.
  std::string user_data_folder() const;

  bool KillProductProcesses();
  // True when the user data folder and every installed file are gone (an
  // install folder that does not exist counts as gone).
  bool DeleteProductFiles();
  void DeleteShortcuts();
  // True when both keys under the user's hive are gone. The desktop's
  // registrations stand in for the registry's too: the account service's
  // URL-scheme handlers for the install folder's program go.
  bool DeleteProductRegistry();
  void DeleteSchemeHandlers();

 private:
  void Log(std::u16string_view text);
  void Report(std::u16string_view event);
  void PostProgress(int percent);
  void PostResult(int code);

  UninstallEnvironment env_;
  CxLogger* logger_;
  std::string install_folder_;
  std::u16string channel_;  // read before the settings go, for every event
  vq::win::Hwnd window_;
  vq::platform::Thread worker_;
};
