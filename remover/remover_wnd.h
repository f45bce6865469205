// The uninstaller's window: why the user leaves (five reasons in a random
// order and "Other" with a text of at most 50 characters and its counter),
// "Uninstall Now" and "Keep Using"; then the progress of the removal and
// the final page, which says whether everything went.
//
// The removal runs on the Uninstaller's worker, which reaches the window
// only through posted WM_SETUP_PROGRESS and WM_SETUP_RESULT: 0 shows the
// progress page and disables closing, 1 shows the final page, and 2 the
// final page with the failure text; both enable closing again. "Keep Using"
// starts the main program of the install folder with "--from=unsetup" and
// closes without removing anything.
//
// The survey's answers are only shown: nothing reads, stores or sends them.
// UI thread; the object deletes itself when its window is gone, which ends
// the thread's message loop.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "zuruva/core/tinywin.h"

class Uninstaller;

inline constexpr char16_t kRemoverSkinFolder[] = u"RemoverWnd\\";
inline constexpr int kOtherMaxChars = 50;

struct RemoverWindowEnvironment {
  // The reasons' order (ShuffledIndices of uninstall_reasons.h).
  std::function<std::vector<int>(int n)> shuffle;
  // Starts a program detached; false when it did not start.
  std::function<bool(const std::string& program, const std::vector<std::string>& arguments)> launch;
};

// A shuffle from the system's random device, spawn_detached.
RemoverWindowEnvironment ProcessRemoverWindowEnvironment();

// Makes and shows the window for `uninstaller` (which must outlive it);
// false when it cannot be made.
bool CreateRemoverWindow(Uninstaller& uninstaller, RemoverWindowEnvironment environment);

class RemoverWnd final : public zuruva::tinywin {
 public:
  RemoverWnd(Uninstaller& uninstaller, RemoverWindowEnvironment environment);

  int GetWndClassName(vq::win::WndClass* wndclass) override;
  void OnStartMessage(vq::win::Hwnd hwnd) override;
  vq::win::LResult HandleMessage(uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam,
                                 bool& handled) override;
  void OnFinalMessage(vq::win::Hwnd hwnd) override;

  void KeepUsing();

 private:
  void PlaceReasons();
  void BindHandlers();
  void StartRemoval();
  void UpdateCounter();
  void ShowFinalPage(bool removed);
  void Close();

  Uninstaller& uninstaller_;
  RemoverWindowEnvironment env_;
  bool removing_ = false;
  bool closing_ = false;
};
