// MainWnd: what follows the scan state (the page switch, the view-refresh
// timer, the finish and stopped boxes), going home, and the switch between
// the scan and the search results.
#include <cstddef>
#include <string>

#include "common/log_writer.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/results/item_renderers.h"
#include "mainapp/results/search_view.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/recovery_entry_info.h"
#include "mainapp/scancore/scan_state.h"
#include "mainapp/windows/main_wnd.h"
#include "mainapp/windows/message_tips.h"
#include "mainapp/windows/scan_bottom_bar.h"
#include "mainapp/windows/scan_page.h"
#include "mainapp/windows/scan_page_support.h"
#include "mainapp/windows/scan_top_bar.h"
#include "platform/text/wformat.h"
#include "platform/window/message_queue.h"
#include "platform/window/remote_window.h"
#include "platform/window/window.h"
#include "platform/window/window_timer.h"
#include "zuruva/core/lang_table.h"

using namespace vq::win;

namespace {

constexpr uint32_t kViewRefreshMs = 1000;

void Trace(const char16_t* where, const char16_t* text) { WriteLog(kLogTrace, where, __LINE__, u"%s", text); }

std::u16string Lang(const char16_t* id) { return zuruva::GetLangText(id); }

// The sectors the scan could not read, as a line of an end-of-scan box
// placed before its tip line `at`; nothing when every sector was read.
void AddUnreadableLine(MessageTipsParam& param, size_t at) {
  const uint64_t sectors = KrLogicManager::GetInstance().UnreadableSectors();
  if (sectors == 0 || at > param.tip_lines.size())
    return;
  param.tip_lines.insert(
      param.tip_lines.begin() + static_cast<std::ptrdiff_t>(at),
      {vq::text::wformat(Lang(u"STRID_SCAN_UNREADABLE_SECTORS"), vq::text::wformat(u"%I64u", sectors)) + u"\n",
       u"color_ff0000"});
}

}  // namespace

void MainWnd::ScanStateRefreshNotify(int state) {
  WriteLog(kLogTrace, u"MainWnd::ScanStateRefreshNotify", __LINE__, u"%s", ScanStateName(state));
  ReactToScanState(state);
}

void MainWnd::ReactToScanState(int state) {
  GlobalStateManager& hub = GlobalStateManager::GetInstance();
  switch (state) {
    case ScanState_DeepScanning:
    case ScanState_Scanning: switch2Scan(); break;
    case ScanState_ScanFinish:
      if (KrLogicManager::GetInstance().IsDeepScan()) {
        Trace(u"MainWnd::ScanStateRefreshNotify", u"smart scan finish but excute deep is true");
        break;
      }
      WriteLog(kLogError, u"MainWnd::ScanStateRefreshNotify", __LINE__, u"smart scan finish and excute deep is false");
      kill_timer(hwnd_, TIMER_VIEW_REFRESH);
      hub.NotifyViewRefresh();
      PostCountForTips(true);
      break;
    case ScanState_Finish:
      kill_timer(hwnd_, TIMER_VIEW_REFRESH);
      hub.NotifyViewRefresh();
      PostCountForTips(true);
      break;
    case ScanState_Pause: kill_timer(hwnd_, TIMER_VIEW_REFRESH); break;
    case ScanState_Stop:
      if (hub.IsGoHome())
        break;
      kill_timer(hwnd_, TIMER_VIEW_REFRESH);
      hub.NotifyViewRefresh();
      PostCountForTips(false);
      break;
    default: break;
  }
}

void MainWnd::switch2Scan() {
  GlobalStateManager::GetInstance().SetGoHome(false);
  Trace(u"MainWnd::switch2Scan", u"start refresh timer");
  last_data_arrived_ms_ = 0;
  set_timer(hwnd_, TIMER_VIEW_REFRESH, kViewRefreshMs, nullptr);
  if (content_ != nullptr)
    content_->SelectItem(u"scan");
}

// Records that arrive without their own message (the last of a batch) show
// at the next tick; a tick right after an arrival's refresh is skipped.
void MainWnd::OnViewRefreshTimer() {
  if (last_data_arrived_ms_ != 0 && MonotonicMs() - last_data_arrived_ms_ < kViewRefreshMs)
    return;
  GlobalStateManager::GetInstance().NotifyViewRefresh();
}

void MainWnd::PostCountForTips(bool finished) {
  ThreadPool::PostTaskFront(ThreadSlot::Data, [finished] {
    const auto count = static_cast<unsigned>(DataThreadManager::GetInstance().GetFilesCount());
    // The box opens from the window's own message, not inside the UI
    // queue's task: the queue keeps serving answers while it is open.
    ThreadPool::PostTask(ThreadSlot::UI, [finished, count] {
      if (MainWnd* wnd = CurrentMainWnd())
        post_message(wnd->GetHwnd(), WM_APP_SHOW_SCAN_TIPS, count, finished ? 1 : 0);
    });
  });
}

void MainWnd::OnShowScanTips(WParam count, LParam finished) {
  if (finished != 0)
    showScanFinishTips(static_cast<unsigned>(count));
  else
    showScanStopedTips(static_cast<unsigned>(count));
}

void MainWnd::showScanFinishTips(unsigned count) {
  if (DroppedAfterGoingHome(u"MainWnd::showScanFinishTips"))
    return;
  MessageTipsParam param(
      u"", Lang(u"STRID_OK"),
      {{vq::text::wformat(Lang(u"STRID_FIND_SCAN_FILE"), static_cast<int>(count)) + u"\n", u"color_333333"},
       {Lang(u"STRID_FIND_SCAN_FILE_TIPS1"), u"color_333333"},
       {Lang(u"STRID_FIND_SCAN_FILE_TIPS2"), u"color_ff0000"},
       {Lang(u"STRID_FIND_SCAN_FILE_TIPS3"), u"color_333333"}});
  AddUnreadableLine(param, 1);
  param.icon = kTipsIconGreenOk;
  ShowMessageTips(hwnd_, param);
}

void MainWnd::showScanStopedTips(unsigned count) {
  if (DroppedAfterGoingHome(u"MainWnd::showScanStopedTips"))
    return;
  MessageTipsParam param(u"", Lang(u"STRID_ALL_RIGHT"),
                         {{Lang(u"STRID_SCAN_STOP_TIPS1"), u"color_333333"},
                          {std::u16string(vq::text::wformat(u"%d", static_cast<int>(count))), u"color_00a687"},
                          {Lang(u"STRID_SCAN_STOP_TIPS2"), u"color_333333"},
                          {u"\n", u"color_333333"},
                          {Lang(u"STRID_SCAN_STOP_TIPS3"), u"color_333333"}});
  AddUnreadableLine(param, 4);
  ShowMessageTips(hwnd_, param);
}

void MainWnd::switch2Home() {
  Trace(u"MainWnd::switch2Home", u"kill refresh timer");
  kill_timer(hwnd_, TIMER_VIEW_REFRESH);
  if (content_ == nullptr)
    return;
  VaultiqMainApp& app = VaultiqMainApp::GetInstance();
  app.SetFlag(0);
  std::u16string prefix = app.GetUsageEventPrefix();
  if (const size_t cut = prefix.find(u'_'); cut != std::u16string::npos)
    prefix.resize(cut);
  app.SetUsageEventPrefix(prefix);
  app.SetSecondText(u"");
  ResetFileSelectEvent();
  content_->SelectItem(u"home");
}

void MainWnd::btnGoHomeClick() {
  Trace(u"MainWnd::btnGoHomeClick", u"user click go home btn");
  MessageTipsParam param(
      Lang(u"STRID_GO_HOME"), Lang(u"STRID_RECOVERY_IMMEDIATELY"),
      {{vq::text::wformat(Lang(u"STRID_SURE_TODO"), Lang(u"STRID_GO_HOME")) + u"\n", u"color_333333"},
       {Lang(u"STRID_SCAN_RESULT_TIPS1"), u"color_333333"},
       {Lang(u"STRID_SCAN_RESULT_TIPS2"), u"color_ff0000"},
       {Lang(u"STRID_SCAN_RESULT_TIPS3"), u"color_333333"}});
  if (ShowMessageTips(hwnd_, param) != kTipsResultCancel)
    return;
  Trace(u"MainWnd::btnGoHomeClick", u"user sure click go home btn");
  GlobalStateManager& hub = GlobalStateManager::GetInstance();
  hub.SetScanState(ScanState_No);
  hub.SetGoHome(true);
  RecoveryEntryInfo::Values entry = RecoveryEntryInfo::GetInstance().Get();
  entry.code = 551;
  RecoveryEntryInfo::GetInstance().Set(entry);
  KrLogicManager& bridge = KrLogicManager::GetInstance();
  bridge.StopScan();
  kill_timer(hwnd_, TIMER_VIEW_REFRESH);
  // A scan waiting for the deep-scan answer goes on without it, and ends.
  bridge.SetDeepScan(false);
  bridge.SignalDeepScanDecision();
  if (const Hwnd thumbs = find_window(kThumbnailWindowClass, nullptr))
    post_message(thumbs, WM_RESULTS_CLOSED, 0, 0);
  else if (const RemoteWindow remote = find_remote_window(kThumbnailWindowClass, nullptr))
    remote_post_message(remote, WM_RESULTS_CLOSED, 0, 0);
  switch2Home();
  refreshDisksDataInfo();
  m_clearDataInfoFinish = false;
  if (hub.IsScanFinished()) {
    Trace(u"MainWnd::btnGoHomeClick", u"scan work finish, call delete all data");
    ThreadPool::PostTask(ThreadSlot::Data, [] { DataThreadManager::GetInstance().DeleteAllData(true); });
  }
}

void MainWnd::ShowSearchResult(const std::u16string& key) {
  if (result_search_tab_ == nullptr)
    return;
  if (search_view_ == nullptr)
    BuildSearchView();
  GlobalStateManager& hub = GlobalStateManager::GetInstance();
  const int previous = hub.GetScanResultShowType();
  hub.SetScanResultShowType(2);
  hub.SetLastShowType(previous);
  result_search_tab_->SelectItem(u"search_show_container");
  if (search_view_ != nullptr)
    search_view_->SetSearchKey(key, false);
}

void MainWnd::BuildSearchView() {
  search_view_ = HostSearchResult(this, dynamic_cast<zuruva::IBox*>(FindControl(u"search_show_container")));
  if (search_view_ == nullptr)
    return;
  zuruva::IBox* root = search_view_->GetRootControl();
  BindControl(root, NOTIFY_SEARCH_STATISTICS, [this](zuruva::_Msg* msg) {
    if (scan_page_ != nullptr && scan_page_->top_bar != nullptr)
      scan_page_->top_bar->SetSearchStatistics(static_cast<int>(msg->lparam));
  });
  BindControl(root, NOTIFY_SELECT_INFO_SEARCH, [this](zuruva::_Msg* msg) { OnPageNotify(msg); });
}

void MainWnd::LeaveSearch() {
  if (result_search_tab_ == nullptr)
    return;
  GlobalStateManager& hub = GlobalStateManager::GetInstance();
  const int shown = hub.GetLastShowType();
  hub.ResetSortState();
  hub.SetScanResultShowType(shown);
  result_search_tab_->SelectItem(u"scan_show");
  if (search_view_ != nullptr)
    search_view_->ResetSearchResult();
}

void MainWnd::OnScanProgress(WParam percent, LParam) {
  if (scan_page_ != nullptr && scan_page_->bottom_bar != nullptr)
    scan_page_->bottom_bar->SetProgressPercent(static_cast<int>(percent));
}
