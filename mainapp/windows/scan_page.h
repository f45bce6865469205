// The scan page's parts as the main window holds them, and how they hear the
// scan-state hub.
//
// The hub keeps its observers for the life of the process and never lets
// one go, while a main window (and with it its parts) may come and go (a
// test makes one per case). So each part kind joins the hub once per
// process through a PartLink, which passes the notices on to the part of
// the window of the moment; a second scan, or a second window, registers
// nothing again and the observer lists keep their lengths. UI thread only.
#pragma once

#include <memory>
#include <type_traits>

#include "mainapp/scancore/state_observers.h"

class MainWndLeftBar;
class MainWndTopBar;
class MainWndBottomBar;
class MainWndScanResult;

// Forwards every notice kind a scan-page part may observe to its target of
// the moment; nothing while the target is null.
class PartLink final : public ScanSateRefreshObserver,
                       public ViewRefreshObserver,
                       public ContextInfoRefreshObserver,
                       public ScanResultShowTypeRefreshObserver,
                       public ScanResultDisplayModeRefreshObserver {
 public:
  void ScanStateRefreshNotify(int state) override {
    if (state_ != nullptr)
      state_->ScanStateRefreshNotify(state);
  }
  void ViewRefreshNotify() override {
    if (view_ != nullptr)
      view_->ViewRefreshNotify();
  }
  void ContextInfoRefreshNotify(uintptr_t volume, uint32_t group, uintptr_t context, uint32_t category) override {
    if (context_ != nullptr)
      context_->ContextInfoRefreshNotify(volume, group, context, category);
  }
  void ScanResultShowTypeRefreshNotify(int show_type) override {
    if (show_type_ != nullptr)
      show_type_->ScanResultShowTypeRefreshNotify(show_type);
  }
  void ScanResultDisplayModeRefreshNotify(int mode) override {
    if (mode_ != nullptr)
      mode_->ScanResultDisplayModeRefreshNotify(mode);
  }

  // Points every kind the part implements at it (null: at nothing).
  template <typename Part>
  void Target(Part* part) {
    state_ = Pick<ScanSateRefreshObserver>(part);
    view_ = Pick<ViewRefreshObserver>(part);
    context_ = Pick<ContextInfoRefreshObserver>(part);
    show_type_ = Pick<ScanResultShowTypeRefreshObserver>(part);
    mode_ = Pick<ScanResultDisplayModeRefreshObserver>(part);
  }
  // Whether the link has joined the hub in this process.
  bool registered = false;

 private:
  template <typename Observer, typename Part>
  static Observer* Pick(Part* part) {
    if constexpr (std::is_base_of_v<Observer, Part>)
      return part;
    else
      return nullptr;
  }

  ScanSateRefreshObserver* state_ = nullptr;
  ViewRefreshObserver* view_ = nullptr;
  ContextInfoRefreshObserver* context_ = nullptr;
  ScanResultShowTypeRefreshObserver* show_type_ = nullptr;
  ScanResultDisplayModeRefreshObserver* mode_ = nullptr;
};

// The parts the main window builds on its first scan start, each null until
// its container was found and its layout loaded.
struct ScanPage {
  ScanPage();
  ~ScanPage();
  ScanPage(const ScanPage&) = delete;
  ScanPage& operator=(const ScanPage&) = delete;

  std::unique_ptr<MainWndTopBar> top_bar;
  std::unique_ptr<MainWndBottomBar> bottom_bar;
  std::unique_ptr<MainWndScanResult> result;
  std::unique_ptr<MainWndLeftBar> left_bar;
};

// The process's links of the parts; the main window points them at its
// parts and back at nothing when it goes.
PartLink& TopBarLink();
PartLink& BottomBarLink();
PartLink& ScanResultLink();
PartLink& LeftBarLink();
