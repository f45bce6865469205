// The installer's window: three pages of the product turning every five
// seconds in the caption band, the install folder with its chooser, the
// agreement with its two links and the install button, a tips line that
// shows for three seconds, and the progress page. A newer installed version
// shows only an exit page; an update installs at once.
//
// The worker (Installer) reaches the window only through posted
// WM_SETUP_PROGRESS and WM_SETUP_RESULT: 0 starts the progress page and
// disables closing; the notices 3, 4, 5, 8 and 9 show their message in a
// modal MessageWnd (6 and 7 need none); only the run's final result ends
// it: 1 closes the window, 2 closes it too unless notice 4 or 5 came first,
// which return to the folder page with closing enabled, so the user can
// choose another folder and try again (a new worker). A final result that
// arrives while a message is open waits for it.
//
// Closing before installing asks RetainWnd first; while installing, closing
// (the close button or the window manager) does nothing. A folder chooser
// that cannot be shown at all is said in a MessageWnd. The window ends the
// thread's message loop when it goes, with the installer's exit code
// (installed, failed, refused, or closed by the user).
//
// Everything the window reaches outside the installer is in a
// SetupWindowEnvironment, which tests replace. UI thread; the window object
// deletes itself when its window is gone.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/desktop/folder_picker.h"
#include "setup/windows/install_folder_check.h"
#include "setup/windows/setup_links.h"
#include "zuruva/core/tinywin.h"

class Installer;

namespace zuruva {
class ILabel;
class IProgress;
class ITabBox;
class IButton;
}  // namespace zuruva

inline constexpr char16_t kSetupSkinFolder[] = u"SetupWnd\\";
inline constexpr uintptr_t kTipsTimer = 1000;
inline constexpr uintptr_t kAnimationTimer = 2000;
inline constexpr uint32_t kTipsMs = 3000;
inline constexpr uint32_t kAnimationMs = 5000;

struct SetupWindowEnvironment {
  int language = 0;  // 0 English, 1 Chinese, 2 Russian: which links
  SetupLinkHosts hosts;
  std::function<bool(const std::string& url)> open_url;
  // Blocks until the user chose (the window keeps its messages meanwhile).
  std::function<vq::platform::FolderPickResult(vq::win::Hwnd owner, const vq::platform::FolderPickRequest& request)>
      pick_folder;
  std::shared_ptr<FileSystemProbe> probe;
  // Whether a program file runs as one of this user's processes.
  std::function<bool(const std::string& program)> is_running;
};

// The desktop's chooser, the real file system, xdg-open and /proc.
SetupWindowEnvironment ProcessSetupWindowEnvironment(int language, const vq::platform::SettingsStore& user_settings);

// Makes and shows the window for `installer` (which must outlive it);
// false when it cannot be made.
bool CreateSetupWindow(Installer& installer, SetupWindowEnvironment environment);

class SetupWnd final : public zuruva::tinywin {
 public:
  SetupWnd(Installer& installer, SetupWindowEnvironment environment);

  int GetWndClassName(vq::win::WndClass* wndclass) override;
  void OnStartMessage(vq::win::Hwnd hwnd) override;
  vq::win::LResult HandleMessage(uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam,
                                 bool& handled) override;
  void OnFinalMessage(vq::win::Hwnd hwnd) override;

  void ShowResult(int code);
  void StartIfAgreed();
  void ShowTips(const char16_t* text_id);
  void HideTips();
  void SetStepIndicator(int n);
  void ValidateFolder();

 private:
  void BindHandlers();
  void OnCloseClicked();
  void OnSetupResult(int code);
  void FinishRun(int code);
  void ShowStep(int n);
  void ShowFolder(const std::string& folder);
  void Close(int exit_code);

  Installer& installer_;
  SetupWindowEnvironment env_;
  zuruva::ITabBox* bottom_ = nullptr;
  zuruva::ITabBox* animation_ = nullptr;
  zuruva::IProgress* progress_ = nullptr;
  zuruva::ILabel* progress_text_ = nullptr;
  zuruva::IButton* indicators_[3] = {};
  int exit_code_;
  bool closing_ = false;    // our own WM_CLOSE is on its way
  bool retry_ = false;      // a notice of the run allows another folder
  int pending_final_ = -1;  // a final result waiting for an open message
  int open_messages_ = 0;
};
