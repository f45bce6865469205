// The window of an agent update task: that the check runs, its result (a
// new version with or without a description, or that the installed one is
// current), a failure with a way to a manual download, and the download's
// progress; with buttons to update now and to close.
//
// The executable update server makes one per task that names a theme or a
// skin package, keeps it in its tables and calls its pages; the window calls
// the server back to download (once: the update buttons are off from the
// first click), and when it goes (ForgetWindow, then RemoveTask). Closing with a button while an answer or a failure is
// shown reports "cancel" to the task's event callable; closing while it checks, or by the server, reports nothing.
//
// Texts come in English, Russian and Chinese ("en", "ru", "zh-cn" in any
// case; any other language is English, and a task that is not
// international is Chinese). Colours follow one of three themes, named
// exactly: "hyacinthine", "glossyblack", "springgreen"; any other name
// keeps the layout's. Description lines are bounded (kMaxDescLines of
// kMaxDescLineChars), and the failure page opens only web addresses.
//
// Thread: the agent's thread, which owns the window; the object deletes
// itself when its window is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "updateagent/update_task_info.h"
#include "zuruva/core/tinywin.h"

class ExeUpdateServer;
struct UpdateWindowTexts;

inline constexpr char16_t kUpdateWindowClass[] = u"UpdateAgent_Class";
inline constexpr uint16_t kUpdateSkinResource = 102;
inline constexpr char16_t kUpdateSkinType[] = u"UI";
inline constexpr char16_t kUpdateSkinFolder[] = u"UpdateWnd\\";
inline constexpr int kPlaceCentred = 5;
inline constexpr int kCornerGap = 20;
inline constexpr size_t kMaxDescLines = 50;
inline constexpr size_t kMaxDescLineChars = 500;

struct UpdateWindowEnvironment {
  // Opens a web page in the user's browser.
  std::function<bool(const std::string& url)> open_url;
};

// xdg-open.
UpdateWindowEnvironment ProcessUpdateWindowEnvironment();

// The description text: the first kMaxDescLines lines, each cut to
// kMaxDescLineChars, joined with "\n" (none after the last).
std::u16string DescriptionText(const std::vector<std::u16string>& lines);

class OrvUpdateUIWnd final : public zuruva::tinywin {
 public:
  OrvUpdateUIWnd(update_interface_helper::UpdateTaskInfo task, ExeUpdateServer* server, UpdateWindowEnvironment env);
  ~OrvUpdateUIWnd() override;

  // Creates the native window (hidden or shown by the task's `silent`);
  // null when it cannot, and then the object is still the caller's.
  vq::win::Hwnd Create();

  int GetWndClassName(vq::win::WndClass* wndclass) override;
  void OnStartMessage(vq::win::Hwnd hwnd) override;
  vq::win::LResult HandleMessage(uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam,
                                 bool& handled) override;
  void OnFinalMessage(vq::win::Hwnd hwnd) override;

  void ShowChecking(int percent);
  void ShowUpdating(int percent);
  // True when the window stays visible; a hidden one closes instead.
  bool ShowCheckFailed();
  bool ShowUpdateFailed();
  // True when the window is visible.
  bool ShowAnswer(update_interface_helper::UpdateTaskInfo answered);
  void PlaceWindow();
  void ApplyTheme();

  // The server is going: the window calls it no more.
  void DetachServer() { server_ = nullptr; }
  const update_interface_helper::UpdateTaskInfo& task() const { return task_; }
  bool no_reminder() const { return no_reminder_; }

 private:
  const UpdateWindowTexts& LanguageTexts() const;
  void SetMainTexts(const char16_t* main, const std::u16string& sub);
  void SelectPage(const char16_t* page);
  bool ShowFailed(const char16_t* main);
  // The task's download, started once; false when the server refused it.
  bool StartDownload();
  void CloseByButton();
  void ShowOptionMenu();

  update_interface_helper::UpdateTaskInfo task_;
  ExeUpdateServer* server_;
  UpdateWindowEnvironment env_;
  int close_state_ = -1;
  bool no_reminder_ = false;
  bool download_started_ = false;
};
