// The driver thread's half of vq_uidriver: plays the script against the
// running main program as a user would, through the desktop (mouse and
// keys) and, for the steps a user has no hands for, through the UI thread
// (UiSide). After each step it prints what newly appeared: message boxes,
// toasts, usage events and update checks.
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mainapp/windows/window_test_support.h"
#include "ui_side.h"
#include "uidriver_script.h"

// Its header brings X11's macros (Status), which later headers must not meet.
namespace zuruva::demo {
class DemoDesktop;
}  // namespace zuruva::demo

namespace vq::uidriver {

class Driver {
 public:
  Driver(zuruva::demo::DemoDesktop& desk, UiSide& ui, bool headless);
  // Waits for the main window, then plays the steps; false (with the reason
  // on stderr) at the first step that cannot be done.
  bool Run(const std::vector<Step>& steps);

 private:
  bool WaitForMainWindow();
  bool Perform(const Step& step);
  bool PerformDemo(const zuruva::demo::Step& step);
  // The scan hold, the destination picker's places, the window's size.
  void PerformHolds(const Step& step);
  bool WaitState(const std::string& state);
  bool ExpectText(const std::string& name, const std::string& text);
  bool ExpectFocus(const std::string& name);
  bool TabTo(const std::string& name, const std::string& text);
  // Makes a hidden control of the main window visible.
  bool ShowControl(const std::string& name);
  void ShowBox(const std::string& layout);
  void ShowToast(const std::string& kind);
  // Keeps the queue `slot` busy until released (`most` at most); `hold` is
  // the promise of that queue's held task.
  void HoldQueue(int slot, std::shared_ptr<std::promise<void>>& hold, bool keep, std::chrono::milliseconds most);
  // Lets `ms` milliseconds pass (the manual clock of the headless desktop).
  void Pass(int ms);
  // The screen point at the middle of a visible control of the program's
  // windows (open menus first, then the box on top, toasts, the recovery
  // windows, the main window), once no other control covers it (30 s at
  // most).
  std::optional<vq::win::Point> CenterOf(const std::string& name);
  // Whether `state` holds; `*progress` counts the engine's events so far.
  bool StateHolds(const std::string& state, uint64_t* progress);
  // Counts the recovery runs the program begins (UI thread).
  void WatchRecoveries();
  void ReportNews();

  zuruva::demo::DemoDesktop& desk_;
  UiSide& ui_;
  bool headless_;
  vq::testing::RecordedTelemetry telemetry_;
  vq::win::Hwnd reported_box_;
  vq::win::Hwnd reported_toast_;
  // Opened by "disks release" and "recovery release"; the held tasks wait
  // for them.
  std::shared_ptr<std::promise<void>> disk_hold_;
  std::shared_ptr<std::promise<void>> recv_hold_;
  // The recovery runs begun, and how many of them a "recovered" wait has
  // seen end; UI thread only (the progress window's observer holds it too).
  struct Recoveries {
    uint64_t begun = 0;
    uint64_t waited = 0;
  };
  std::shared_ptr<Recoveries> recoveries_ = std::make_shared<Recoveries>();
};

}  // namespace vq::uidriver
