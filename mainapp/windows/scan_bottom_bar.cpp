#include "mainapp/windows/scan_bottom_bar.h"

#include "common/log_writer.h"
#include "common/text_utils.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/scan_state.h"
#include "mainapp/scancore/telemetry_helper.h"
#include "mainapp/windows/main_wnd.h"
#include "mainapp/windows/message_tips.h"
#include "mainapp/windows/scan_page.h"
#include "mainapp/windows/scan_page_support.h"
#include "platform/text/wformat.h"
#include "zuruva/core/events.h"
#include "zuruva/core/lang_table.h"

namespace {

// One row of the state table; null names and ids leave that part as it is.
struct StateRow {
  int state;
  const char16_t* status_page;  // the region deep scan shows the plain page
  bool show_pause, show_continue;
  bool enable_stop, enable_pause, enable_continue;
  const char16_t* state_text;
  const char16_t* tips_page;  // null: hint hidden
};

constexpr StateRow kStateRows[] = {
    {ScanState_DeepScanning, u"scan_depth_bottombar", true, false, true, true, false, u"STRID_SCANNING",
     u"tb_scanning_tips_bottombar"},
    {ScanState_ScanFinish, u"scan_finish_bottombar", true, false, false, false, false, u"STRID_SCANNING_FINISH",
     nullptr},
    {ScanState_Scanning, u"scan_normal_bottombar", true, false, true, true, false, u"STRID_SCANNING",
     u"tb_scanning_tips_bottombar"},
    {ScanState_Finish, u"scan_finish_bottombar", true, false, false, false, false, u"STRID_SCANNING_FINISH", nullptr},
    {ScanState_Pause, u"scan_pause_bottombar", false, true, true, false, true, u"STRID_SCANNING_PAUSE",
     u"tb_scan_pause_tips_bottombar"},
    {ScanState_Stop, u"scan_stop_bottombar", true, false, false, false, false, u"STRID_SCANNING_STOPED",
     u"tb_scan_stop_tips_bottombar"},
};

void Trace(const char16_t* where, const char16_t* text) { WriteLog(kLogTrace, where, __LINE__, u"%s", text); }

}  // namespace

bool MainWndBottomBar::Init(zuruva::tinywin* wnd, zuruva::IBox* container) {
  root_ = LoadPartLayout(container, u"xml/MainWnd/MainWndBottomBar.xml");
  if (wnd == nullptr || root_ == nullptr)
    return false;
  wnd_ = wnd;
  container_ = container;
  FindControls();
  initCallback();
  return true;
}

void MainWndBottomBar::FindControls() {
  btn_stop_ = root_->FindButton(u"btn_stop_bottombar");
  btn_pause_ = root_->FindButton(u"btn_pause_bottombar");
  btn_continue_ = root_->FindButton(u"btn_continue_bottombar");
  btn_recovery_ = root_->FindButton(u"btn_recovery_bottombar");
  tips_tab_ = root_->FindTabBox(u"scan_tips_bottombar");
  status_tab_ = root_->FindTabBox(u"scan_status_bottombar");
  lb_size_ = root_->FindLabel(u"lb_scan_size_bottombar");
  lb_state_ = root_->FindLabel(u"lb_scan_state_bottombar");
  lb_counts_ = root_->FindLabel(u"lb_scan_counts_bottombar");
  lb_deep_progress_ = root_->FindLabel(u"lb_deep_progress_bottombar");
  lb_select_path_ = root_->FindLabel(u"lb_select_path_counts_bottombar");
  lb_select_type_ = root_->FindLabel(u"lb_select_type_counts_bottombar");
  lb_select_search_ = root_->FindLabel(u"lb_select_search_counts_bottombar");
}

void MainWndBottomBar::initCallback() {
  const auto bind = [this](zuruva::IButton* button, void (MainWndBottomBar::*handler)()) {
    if (button != nullptr)
      wnd_->BindControl(button, zuruva::EVENT_CLICK, [this, handler](zuruva::_Msg*) { (this->*handler)(); });
  };
  bind(btn_stop_, &MainWndBottomBar::OnStopClick);
  bind(btn_pause_, &MainWndBottomBar::OnPauseClick);
  bind(btn_continue_, &MainWndBottomBar::OnContinueClick);
  bind(btn_recovery_, &MainWndBottomBar::OnRecoveryClick);
}

void MainWndBottomBar::ScanStateRefreshNotify(int state) {
  WriteLog(kLogTrace, u"MainWndBottomBar::ScanStateRefreshNotify", __LINE__, u"%s", ScanStateName(state));
  if (state == ScanState_ParseVolumeFileSystem) {
    if (tips_tab_ != nullptr) {
      tips_tab_->SetVisible(true);
      tips_tab_->SelectItem(u"tb_parse_tips_bottombar");
    }
    return;
  }
  if (state == ScanState_No) {
    if (lb_deep_progress_ != nullptr && lb_select_path_ != nullptr && lb_select_type_ != nullptr &&
        lb_select_search_ != nullptr) {
      lb_deep_progress_->SetText(u"0%");
      for (zuruva::ILabel* label : {lb_select_path_, lb_select_type_, lb_select_search_})
        label->SetText(u"");
    }
    UpdateScanCounts(0, 0);
    return;
  }
  ApplyState(state);
}

void MainWndBottomBar::ApplyState(int state) {
  const StateRow* row = nullptr;
  for (const StateRow& candidate : kStateRows)
    if (candidate.state == state)
      row = &candidate;
  if (row == nullptr)
    return;  // ScanState_DeepFinish and unknown states change nothing
  if (status_tab_ != nullptr) {
    const bool region_deep = state == ScanState_DeepScanning && GlobalStateManager::GetInstance().GetScanKind() == 3;
    status_tab_->SelectItem(region_deep ? u"scan_normal_bottombar" : row->status_page);
  }
  if (btn_stop_ != nullptr && btn_pause_ != nullptr && btn_continue_ != nullptr) {
    btn_stop_->SetVisible(true);
    btn_pause_->SetVisible(row->show_pause);
    btn_continue_->SetVisible(row->show_continue);
    btn_stop_->SetEnabled(row->enable_stop);
    btn_pause_->SetEnabled(row->enable_pause);
    btn_continue_->SetEnabled(row->enable_continue);
  }
  if (lb_state_ != nullptr)
    lb_state_->SetText(zuruva::GetLangString(row->state_text));
  if (tips_tab_ != nullptr) {
    tips_tab_->SetVisible(row->tips_page != nullptr);
    if (row->tips_page != nullptr)
      tips_tab_->SelectItem(row->tips_page);
  }
}

void MainWndBottomBar::UpdateScanCounts(uint64_t count, uint64_t size) {
  if (lb_counts_ == nullptr || lb_size_ == nullptr)
    return;
  if (GlobalStateManager::GetInstance().GetScanState() == ScanState_No)
    count = 0, size = 0;
  lb_counts_->SetText(vq::text::wformat(u"%d", static_cast<int>(count)).c_str());
  lb_size_->SetText(vq::text::wformat(u"\uFF08%s\uFF09", FormatFileSize(size)).c_str());
}

void MainWndBottomBar::ViewRefreshNotify() {
  // The answer goes to the bar of the window of the moment: this one may be
  // gone by then.
  ThreadPool::PostTaskFront(ThreadSlot::Data, [] {
    const DataThreadManager& data = DataThreadManager::GetInstance();
    const uint64_t count = data.GetFilesCount();
    const uint64_t size = data.GetAllFilesSize();
    ThreadPool::PostTask(ThreadSlot::UI, [count, size] {
      if (DroppedAfterGoingHome(u"MainWndBottomBar::ViewRefreshNotify"))
        return;
      if (ScanPage* page = CurrentScanPage(); page != nullptr && page->bottom_bar != nullptr)
        page->bottom_bar->UpdateScanCounts(count, size);
    });
  });
}

void MainWndBottomBar::ScanResultShowTypeRefreshNotify(int show_type) {
  if (lb_select_path_ == nullptr || lb_select_type_ == nullptr || lb_select_search_ == nullptr)
    return;
  zuruva::ILabel* labels[] = {lb_select_type_, lb_select_path_, lb_select_search_};
  for (zuruva::ILabel* label : labels)
    label->SetVisible(false);
  if (show_type >= 0 && show_type <= 2)
    labels[show_type]->SetVisible(true);
}

void MainWndBottomBar::SetProgressPercent(int percent) {
  if (lb_deep_progress_ != nullptr)
    lb_deep_progress_->SetText(vq::text::wformat(u"%d%%", percent).c_str());
}

void MainWndBottomBar::SetSelectInfo(const std::u16string& count, const std::u16string& size, int code) {
  const std::u16string text = count.empty() || size.empty()
                                  ? std::u16string()
                                  : vq::text::wformat(zuruva::GetLangText(u"STRID_SEARCH_SELECTED_INFO"), count, size);
  zuruva::ILabel* label = code == NOTIFY_SELECT_INFO_SEARCH ? lb_select_search_
                          : code == NOTIFY_SELECT_INFO_TYPE ? lb_select_type_
                          : code == NOTIFY_SELECT_INFO_PATH ? lb_select_path_
                                                            : nullptr;
  if (label != nullptr)
    label->SetText(text.c_str());
}

void MainWndBottomBar::OnPauseClick() {
  Trace(u"MainWndBottomBar::OnPauseClick", u"user click pause btn");
  KrLogicManager::GetInstance().PauseScan();
  GlobalStateManager::GetInstance().SetScanState(ScanState_Pause);
}

void MainWndBottomBar::OnContinueClick() {
  Trace(u"MainWndBottomBar::OnContinueClick", u"user click continue btn");
  KrLogicManager& bridge = KrLogicManager::GetInstance();
  bridge.ResumeScan();
  GlobalStateManager::GetInstance().SetScanState(bridge.IsDeepScan() ? ScanState_DeepScanning : ScanState_Scanning);
}

void MainWndBottomBar::OnStopClick() {
  Trace(u"MainWndBottomBar::OnStopClick", u"user click stop btn");
  const std::u16string stop = zuruva::GetLangText(u"STRID_STOPS_SCAN");
  MessageTipsParam param(stop, zuruva::GetLangText(u"STRID_CONTINUE_SCAN"),
                         {{vq::text::wformat(zuruva::GetLangText(u"STRID_SURE_TODO"), stop) + u"\n", u"color_333333"},
                          {zuruva::GetLangText(u"STRID_SURE_STOP_TIPS1"), u"color_333333"},
                          {zuruva::GetLangText(u"STRID_SURE_STOP_TIPS2"), u"color_ff0000"},
                          {zuruva::GetLangText(u"STRID_SURE_STOP_TIPS3"), u"color_333333"}});
  if (ShowMessageTips(wnd_->GetHwnd(), param) != kTipsResultCancel)
    return;
  Trace(u"MainWndBottomBar::OnStopClick", u"user sure click stop btn");
  KrLogicManager::GetInstance().StopScan();
}

void MainWndBottomBar::OnRecoveryClick() {
  Trace(u"MainWndBottomBar::OnRecoveryClick", u"user click recovery btn");
  SendUsageEvent(u"fileRecover", u"click", u"");
  root_->SendNotify(NOTIFY_RUN_COMMAND, CMD_RECOVER, 0);
}
