// The installer's work: deciding whether to install, stopping the product's
// running programs, unpacking the payload into the install folder, the
// desktop entries, the registration, the channel and starting the main
// program. One Installer per process, owned by the main thread.
//
// A silent run does everything inline on the main thread. A window run makes
// the setup window (the stand-in until the real one exists), which starts
// the worker thread; the worker reaches the window only through posted
// WM_SETUP_PROGRESS and WM_SETUP_RESULT messages (setup_messages.h), and
// posts exactly one final result. The Installer joins its worker when it is
// destroyed.
//
// Shared between the threads: the install folder (fixed before the worker
// starts), the progress counter (the worker's once it runs) and the window
// handle (set before the worker starts).
//
// Unlike its designed form the run stops the product's programs by waiting
// for them to end (at most `stop_wait`) instead of sleeping, writes the
// install manifest before any file, fails as a whole when an item fails, and
// pauses before starting the main program only when a window shows the
// finished progress.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "install/core/setup_app.h"
#include "platform/settings/settings_store.h"
#include "platform/thread/thread.h"
#include "platform/version/file_version.h"
#include "platform/window/win_types.h"

class CxLogger;
class Installer;

inline constexpr char16_t kSetupWindowClass[] = u"NuvMerrowSetupWndClass";

// The installer's exit codes (a window run ends its loop with them).
inline constexpr int kExitInstalled = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitRefused = 2;  // a newer version is installed
inline constexpr int kExitClosed = 3;   // the user closed the window without installing
inline constexpr uint16_t kPayloadResource = 205;
inline constexpr char16_t kPayloadResourceType[] = u"RCDATA";

// Everything the steps reach outside the process; ProcessInstallerEnvironment
// gives the real ones, tests their own.
struct InstallerEnvironment {
  vq::platform::SettingsStore user_settings{""};
  std::string data_folder;          // the user's application-data folder
  std::string applications_folder;  // where desktop entries of programs go
  std::string desktop_folder;
  std::optional<std::span<const uint8_t>> payload;  // nullopt: the program carries none
  vq::platform::FileVersion own_version{};
  std::function<void(std::u16string_view event, std::u16string_view ext, std::u16string_view channel)> report;
  std::function<bool(const std::string& program, const std::vector<std::string>& arguments)> launch;
  std::function<void(std::chrono::milliseconds)> pause;
  std::function<std::u16string(const char16_t* id)> lang_string;
  // Makes the setup window for a window run; false when it could not.
  std::function<bool(Installer&)> create_window;
  std::chrono::milliseconds stop_wait{1000};
};

InstallerEnvironment ProcessInstallerEnvironment();

class Installer {
 public:
  Installer(CSetupApp& app, InstallerEnvironment environment, CxLogger* logger);
  ~Installer();
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;

  // True when a setup window was made and the message loop must run.
  bool runSetup();
  // Starts the installation; false when the payload is missing or empty.
  bool runInstaller();
  // The worker's steps (inline in a silent run).
  void InstallerThread();
  void JoinWorker();

  bool isLowerSetup() const;
  bool IsUpdateInstall() const { return update_; }
  const std::string& GetInstallDir();
  void SetInstallDir(std::string folder);
  std::string GetInstalledMainExePath();
  std::u16string GetInstalledVersion() const;

  void SetWindow(vq::win::Hwnd window) { window_ = window; }
  vq::win::Hwnd window() const { return window_; }
  void PostSetupProgress(int value);
  void PostSetupResult(int code);
  // kResultFinished, kResultFailed, or -1 before either.
  int final_result() const { return final_result_.load(); }
  // A newer version is installed, so nothing was.
  bool refused() const { return refused_; }

  bool killApp();
  bool extractInstallerFiles();
  void CreateShortcuts();
  bool runApp();
  // The main program's arguments: --from=setup and the decoded param-base64.
  std::vector<std::string> LaunchArguments() const;

 private:
  void Log(std::u16string_view text);
  void Report(std::u16string_view event, std::u16string_view channel);

  CSetupApp& app_;
  InstallerEnvironment env_;
  CxLogger* logger_;
  std::string install_folder_;
  bool update_ = false;
  bool refused_ = false;
  int progress_ = 0;
  vq::win::Hwnd window_{};
  std::atomic<int> final_result_{-1};
  vq::platform::Thread worker_;
};
