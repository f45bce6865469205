// MainWndBottomBar: the strip at the bottom of the scan page. It shows where
// the scan stands (a round status picture, the state with the number of
// files found and their size, a hint), offers pause, continue and stop,
// shows what the user checked in the open view and holds the recovery
// button. It owns no window: its controls lie in the main window's tree and
// its handlers in the main window's handler map. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "mainapp/scancore/state_observers.h"
#include "zuruva.h"

class MainWndBottomBar : public ScanSateRefreshObserver,
                         public ViewRefreshObserver,
                         public ScanResultShowTypeRefreshObserver {
 public:
  // Loads "xml/MainWnd/MainWndBottomBar.xml" into `container`; false when
  // either is null or the layout does not load.
  bool Init(zuruva::tinywin* wnd, zuruva::IBox* container);
  zuruva::IBox* GetRootControl() const { return root_; }

  void ScanStateRefreshNotify(int state) override;
  void ViewRefreshNotify() override;
  void ScanResultShowTypeRefreshNotify(int show_type) override;

  void SetProgressPercent(int percent);
  // `code` is the notice's (60 search, 61 by type, 62 by path).
  void SetSelectInfo(const std::u16string& count, const std::u16string& size, int code);
  void UpdateScanCounts(uint64_t count, uint64_t size);

 private:
  void FindControls();
  void initCallback();
  void ApplyState(int state);
  void OnPauseClick();
  void OnContinueClick();
  void OnStopClick();
  void OnRecoveryClick();

  zuruva::IBox* root_ = nullptr;
  zuruva::tinywin* wnd_ = nullptr;
  zuruva::IBox* container_ = nullptr;
  zuruva::IButton* btn_stop_ = nullptr;
  zuruva::IButton* btn_pause_ = nullptr;
  zuruva::IButton* btn_continue_ = nullptr;
  zuruva::IButton* btn_recovery_ = nullptr;
  zuruva::ITabBox* tips_tab_ = nullptr;
  zuruva::ITabBox* status_tab_ = nullptr;
  zuruva::ILabel* lb_size_ = nullptr;
  zuruva::ILabel* lb_state_ = nullptr;
  zuruva::ILabel* lb_counts_ = nullptr;
  zuruva::ILabel* lb_deep_progress_ = nullptr;
  zuruva::ILabel* lb_select_path_ = nullptr;
  zuruva::ILabel* lb_select_type_ = nullptr;
  zuruva::ILabel* lb_select_search_ = nullptr;
};

inline constexpr const char16_t* kBottomBarControls[] = {
    u"btn_stop_bottombar",
    u"btn_pause_bottombar",
    u"btn_continue_bottombar",
    u"btn_recovery_bottombar",
    u"scan_tips_bottombar",
    u"scan_status_bottombar",
    u"lb_scan_size_bottombar",
    u"lb_scan_state_bottombar",
    u"lb_scan_counts_bottombar",
    u"lb_deep_progress_bottombar",
    u"lb_select_path_counts_bottombar",
    u"lb_select_type_counts_bottombar",
    u"lb_select_search_counts_bottombar",
    u"scan_normal_bottombar",
    u"scan_depth_bottombar",
    u"scan_finish_bottombar",
    u"scan_stop_bottombar",
    u"scan_pause_bottombar",
    u"tb_scanning_tips_bottombar",
    u"tb_scan_stop_tips_bottombar",
    u"tb_scan_pause_tips_bottombar",
    u"tb_scan_error_tips_bottombar",
    u"tb_parse_tips_bottombar",
};
