// The recovery progress window: runs one recovery (recovery_run.h) and shows
// which file is being recovered, how many are done and the percent, with a
// stop button that asks first ("sure" page). The run closes the window when
// its history is written; any other close (the close button, Alt+F4, the
// frame) shows the stop question instead, so the window never goes before
// the run's threads are done with it. Stop, then Continue on the question,
// hold the keyboard; Tab walks the page's buttons, Escape asks to stop and,
// on the question, continues. UI thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "mainapp/scancore/ui_item_info.h"
#include "mainapp/windows/recovery_run.h"
#include "platform/window/win_types.h"
#include "zuruva.h"

// The control names the window looks up in "xml/Wnd/RecvProgressTipsWnd.xml".
inline constexpr const char16_t* kRecvProgressTipsControls[] = {
    u"btn_close",         u"progress_tab",        u"progress",      u"sure",          u"lb_counts",
    u"lb_recverying",     u"lb_progress_percent", u"recv_progress", u"btn_stop_recv", u"btn_continue_recv",
    u"btn_sure_stop_recv"};

class RecvProgressTipsWnd : public zuruva::tinywin {
 public:
  RecvProgressTipsWnd(std::u16string destination, UIItemList items);
  ~RecvProgressTipsWnd() override;

  int GetWndClassName(vq::win::WndClass* wndclass) override;
  void OnStartMessage(vq::win::Hwnd hwnd) override;
  vq::win::LResult HandleMessage(uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam,
                                 bool& handled) override;

  RecoveryRun* Run() const { return run_.get(); }
  // The page shown: "progress" or "sure".
  std::u16string Page() const;

 private:
  struct Texts {
    size_t index = 0;
    size_t total = 0;
    std::u16string name;
  };

  void UpdateProgressTexts(size_t index, size_t total, const std::u16string& name);
  void ShowPendingTexts(bool last);
  void ShowTexts(const Texts& texts);
  void ShowPage(const char16_t* page);
  void MoveFocus(bool backward);

  std::u16string destination_;
  UIItemList items_;
  std::unique_ptr<RecoveryRun> run_;
  // The texts wait for the next paint slot (at most one every 50 ms) when
  // files end faster; the run's end shows the last at once.
  std::optional<Texts> pending_;
  std::optional<std::chrono::steady_clock::time_point> shown_at_;
  bool timer_ = false;
};

// Runs a recovery of `items` into `destination` (ending with '/') in the
// modal progress window over `owner`; returns how it went when the run is
// over and the window closed. Nothing happens when the window cannot be
// made (nothing returned).
//
// A run the program's end cuts into still ends as its Stop ends it, so the
// file in flight keeps no real name and the history is written: after
// StopRecoveryForExit, or when the display goes (a WM_QUIT in its loop: the
// session ends), the run is stopped, waited for (at most kExitWait) and the
// quit posted again; after StopRecoveryForExit the process then ends
// (EndProcessNow) and nothing is returned.
std::optional<RecoveryOutcome> ShowRecvProgressTips(vq::win::Hwnd owner, const std::u16string& destination,
                                                    const UIItemList& items);
inline constexpr std::chrono::seconds kExitWait{20};

// The program is closing: the recovery under way, if any, stops as its Stop
// button stops it and the process ends once its history is written. False
// when no recovery runs.
bool StopRecoveryForExit();

// Tests: told with the counts and percent texts each time the labels get
// them.
void SetProgressTextsObserverForTesting(std::function<void(const std::u16string&, const std::u16string&)> observer);
// Tests: how many times the labels of any run got new texts in this
// process; a run that goes on moves it (any thread may read it).
uint64_t ProgressTextsShownForTesting();
// Tests: the clock the labels' updates are spaced by (steady_clock's by
// default; null restores it).
void SetProgressClockForTesting(std::function<std::chrono::steady_clock::time_point()> clock);
