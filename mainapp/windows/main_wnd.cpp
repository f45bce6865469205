// MainWnd: the object, its message table, commands and timers.
#include "mainapp/windows/main_wnd.h"
#include "mainapp/results/search_view.h"

#include <chrono>
#include <cstring>
#include <string_view>

#include "common/json_utils.h"
#include "common/log_writer.h"
#include "common/system_utils.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/filter_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/merrow_manager.h"
#include "mainapp/scancore/scan_state.h"
#include "mainapp/scancore/telemetry_helper.h"
#include "mainapp/windows/message_tips.h"
#include "mainapp/windows/navigation_bar.h"
#include "mainapp/windows/process_end.h"
#include "mainapp/windows/recovery_start.h"
#include "mainapp/windows/recv_progress_tips_wnd.h"
#include "mainapp/windows/scan_page.h"
#include "mainapp/windows/user_bar.h"
#include "platform/window/copy_data.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_timer.h"

using namespace vq::win;

MainWnd::MainWnd() {
  // Going home and leaving the search join with the scan page's parts
  // (scan_start.cpp); recovering with the recovery start.
  commands_[CMD_DISABLE_TRIM] = [this] { DisableTrim(); };
  commands_[CMD_REFRESH_DISKS] = [this] { refreshDisksDataInfo(); };
  commands_[CMD_RECOVER] = [this] { StartRecovery(hwnd_); };
}

MainWnd::~MainWnd() { commands_.clear(); }

uint64_t MonotonicMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

int MainWnd::GetWndClassName(WndClass* wndclass) {
  wndclass->class_name = kMainWindowClass;
  return 0;
}

const std::map<uint32_t, MainWnd::Handler>& MainWnd::MessageTable() {
  static const std::map<uint32_t, Handler> table = {
      {WM_DESTROY, &MainWnd::OnDestroy},
      {WM_COPYDATA, &MainWnd::OnCopyData},
      {WM_TIMER, &MainWnd::OnTimer},
      {WM_DISK_INFO_LOADED, &MainWnd::OnDiskInfoUIUpdate},
      {WM_SCAN_STATE_CHANGED, &MainWnd::OnScanStateChanged},
      {WM_SCAN_DATA_CLEAR, &MainWnd::OnScanDataClear},
      {WM_EXCUTE_VOLUME_SCAN, &MainWnd::OnExcuteVolumeScan},
      {WM_SCAN_DATA_ARRIVED, &MainWnd::OnScanDataArrived},
      {WM_REFRESH_DISK_INFO, &MainWnd::OnRefreshDiskInfo},
      {WM_VDS_CHANGED, &MainWnd::OnVdsChanged},
      {WM_RECV_PATH_TYPE, &MainWnd::OnRecvPathType},
      {WM_RECOVER_FILE_LIST, &MainWnd::OnRecoverFileList},
      {WM_THUMB_RENDER_FINISH, &MainWnd::OnThumbRenderFinish},
      {WM_TELEMETRY_EVENT, &MainWnd::OnTelemetryEvent},
      {WM_START_SCAN_WITH_KEY, &MainWnd::OnStartScanWithKey},
      {WM_START_SCAN_WITH_PARAM, &MainWnd::OnStartScanWithParam},
      {WM_SCAN_PROGRESS, &MainWnd::OnScanProgress},
      {WM_APP_SHOW_SCAN_TIPS, &MainWnd::OnShowScanTips},
      {WM_APP_UNLOCK_VOLUME, &MainWnd::OnUnlockVolume},
  };
  return table;
}

// No message but WM_CLOSE is marked handled: each goes on to the framework
// window, whose answer is the one the sender gets.
LResult MainWnd::HandleMessage(uint32_t message, WParam wparam, LParam lparam, bool& handled) {
  if (message == WM_CLOSE) {
    OnClose(wparam);
    handled = true;
    return 0;
  }
  if (message == WM_NATIVEDESTROYED) {
    // Another program destroyed the window on the display: nothing can show
    // it or ask the user any more, so the program ends as at the system's
    // request, after a recovery under way has stopped.
    WriteLog(kLogTrace, u"MainWnd::HandleMessage", __LINE__, u"the window was destroyed from outside");
    OnClose(kCloseRequestedBySystem);
    handled = true;
    return 0;
  }
  const auto& table = MessageTable();
  if (const auto it = table.find(message); it != table.end())
    (this->*(it->second))(wparam, lparam);
  return 0;
}

// A window that never started (its layout failed) leaves the object to
// its maker.
void MainWnd::OnFinalMessage(Hwnd hwnd) {
  const bool started = static_cast<bool>(hwnd_);
  tinywin::OnFinalMessage(hwnd);
  VaultiqMainApp& app = VaultiqMainApp::GetInstance();
  if (app.GetMainHwnd() == hwnd)
    app.SetMainHwnd(Hwnd{});
  if (started)
    delete this;
}

zuruva::IControl* MainWnd::FindControl(const char16_t* name) const {
  if (!hwnd_)
    return nullptr;
  return reinterpret_cast<zuruva::IControl*>(
      send_message(hwnd_, zuruva::UIM_FINDCONTROL, 0, reinterpret_cast<LParam>(name)));
}

void MainWnd::RunCommand(int id) {
  const auto it = commands_.find(id);
  if (it == commands_.end())
    return;
  // A copy runs: the command may change the table.
  const std::function<void()> command = it->second;
  command();
}

void MainWnd::BindRunCommand(zuruva::IControl* root) {
  if (root != nullptr)
    BindControl(root, NOTIFY_RUN_COMMAND, [this](zuruva::_Msg* msg) { RunCommand(static_cast<int>(msg->wparam)); });
}

// A close from outside the window's own button: the desktop's (its close,
// Alt+F4) or the system's request to end. A recovery under way stops first
// as its Stop stops it and the program ends with it; the desktop's close
// asks as the close button does; the system's ends at once. While a window
// of the program's own is modal over this one, the desktop's close waits
// for it.
void MainWnd::OnClose(WParam from) {
  if (StopRecoveryForExit())
    return;
  if (from == kCloseRequestedBySystem) {
    EndProcessNow(0);
    return;
  }
  if (!is_window_enabled(hwnd_)) {
    WriteLog(kLogTrace, u"MainWnd::OnClose", __LINE__, u"a window of the program is open: close not taken");
    return;
  }
  btnCloseClick();
}

// A window whose layout failed never started: its maker goes on to the
// program's shutdown.
void MainWnd::OnDestroy(WParam, LParam) {
  if (hwnd_ && MainWindowEndsProcess())
    EndProcessNow(0);
}

void MainWnd::OnCopyData(WParam, LParam lparam) {
  const auto* cds = reinterpret_cast<const CopyDataStruct*>(lparam);
  if (cds == nullptr)
    return;
  switch (cds->dw_data) {
    case COPYDATA_COMMAND_LINE: OnCommandLine(cds->lp_data, cds->cb_data); break;
    case COPYDATA_FILE_LIST: OnFileList(cds->lp_data, cds->cb_data); break;
    case COPYDATA_DISK_INFO: OnDiskInfo(cds->lp_data, cds->cb_data); break;
    default: break;
  }
}

void MainWnd::OnCommandLine(const void* bytes, uint32_t count) {
  // The sender's bytes: at most what it says it sent, up to the first zero.
  const size_t units = bytes != nullptr ? count / sizeof(char16_t) : 0;
  std::u16string line(units, u'\0');
  if (units > 0)
    std::memcpy(line.data(), bytes, units * sizeof(char16_t));
  line.resize(std::u16string_view(line.c_str()).size());
  WriteLog(kLogTrace, u"MainWnd::OnCommandLine", __LINE__, u"command line of another start: %s", line);
  if (is_iconic(hwnd_))
    show_window(hwnd_, SW_RESTORE);
  ForceForegroundWindow(hwnd_);
}

void MainWnd::OnFileList(const void* bytes, uint32_t count) {
  Json::Value list;
  if (bytes == nullptr || !JsonParseBuffer(static_cast<const char*>(bytes), count, list) || !list.isObject())
    return;
  pending_file_list_ = std::move(list);
  post_message(hwnd_, WM_RECOVER_FILE_LIST, 0, 0);
}

void MainWnd::OnDiskInfo(const void* bytes, uint32_t count) {
  // The text with its terminating zero, never read past the bytes sent.
  const char* text = static_cast<const char*>(bytes);
  const size_t length = text != nullptr ? std::string_view(text, count).find('\0') : std::string_view::npos;
  if (length != std::string_view::npos)
    MerrowManager::GetInstance().GetDisksInfo(text, length);
}

void MainWnd::OnTimer(WParam id, LParam) {
  if (id == TIMER_THUMB_REFRESH) {
    kill_timer(hwnd_, TIMER_THUMB_REFRESH);
    GlobalStateManager::GetInstance().NotifyThumbRefresh(0);
    thumb_refresh_pending_ = false;
  } else if (id == TIMER_VIEW_REFRESH) {
    OnViewRefreshTimer();
  }
}

void MainWnd::OnScanStateChanged(WParam state, LParam) {
  WriteLog(kLogTrace, u"MainWnd::OnScanStateChanged", __LINE__, u"%s", ScanStateName(static_cast<int>(state)));
  GlobalStateManager::GetInstance().SetScanState(static_cast<int>(state));
}

void MainWnd::OnScanDataClear(WParam finished, LParam) {
  GlobalStateManager::GetInstance().ResetContextInfo();
  GlobalStateManager::GetInstance().ClearOpenCtxVolumes();
  FilterManager::GetInstance().ClearTypeIndex();
  m_clearDataInfoFinish = true;
  if (finished != 0) {
    WriteLog(kLogTrace, u"MainWnd::OnScanDataClear", __LINE__, u"finish");
    if (m_loadDiskInfoFinish && main_loading_box_ != nullptr)
      main_loading_box_->SetVisible(false);
    return;
  }
  WriteLog(kLogTrace, u"MainWnd::OnScanDataClear", __LINE__, u"restart volume scan with %s", last_folder_scan_root_);
  excuteVolumeScan(last_folder_scan_root_);
}

void MainWnd::OnExcuteVolumeScan(WParam, LParam) {
  WriteLog(kLogTrace, u"MainWnd::OnExcuteVolumeScan", __LINE__, u"delete all data before the volume scan");
  ThreadPool::PostTask(ThreadSlot::Data, [] { DataThreadManager::GetInstance().DeleteAllData(false); });
}

void MainWnd::OnScanDataArrived(WParam, LParam) {
  last_data_arrived_ms_ = MonotonicMs();
  GlobalStateManager::GetInstance().NotifyViewRefresh();
}

void MainWnd::OnRefreshDiskInfo(WParam, LParam) {
  if (!ShowsPage(0))
    return;
  WriteLog(kLogTrace, u"MainWnd::OnRefreshDiskInfo", __LINE__, u"refresh the disk list");
  refreshDisksDataInfo();
}

void MainWnd::OnVdsChanged(WParam, LParam) {
  // An open destination picker re-checks its folder, whichever page is up.
  if (const Hwnd recv_picker = find_window(kSelectRecoveryFolderWindowClass, nullptr)) {
    post_message(recv_picker, WM_VDS_CHANGED, 0, 0);
    return;
  }
  if (!ShowsPage(0))
    return;
  WriteLog(kLogTrace, u"MainWnd::OnVdsChanged", __LINE__, u"volumes changed");
  if (!is_window_enabled(hwnd_)) {
    // A modal window is open: the scan-folder picker refreshes itself;
    // under the desktop's folder chooser the list reloads quietly, so the
    // home page is current when the chooser closes.
    if (const Hwnd picker = find_window(kSelectScanFolderWindowClass, nullptr))
      post_message(picker, WM_REFRESH_DISK_INFO, 0, 0);
    else
      refreshDisksDataInfo();
    return;
  }
  ShowMessageTips(hwnd_, MessageTipsParam(u"", zuruva::GetLangText(u"STRID_REFRESH"),
                                          zuruva::GetLangText(u"STRID_DRIVE_CHANGEDEX")));
  refreshDisksDataInfo();
}

void MainWnd::OnRecvPathType(WParam type, LParam) {
  GlobalStateManager::GetInstance().SetRecvPathType(static_cast<int>(type));
}

void MainWnd::OnRecoverFileList(WParam, LParam) { RecoverFileList(hwnd_, pending_file_list_); }

void MainWnd::OnThumbRenderFinish(WParam, LParam) {
  WriteLog(kLogTrace, u"MainWnd::OnThumbRenderFinish", __LINE__, u"thumbnails rendered");
  if (thumb_refresh_pending_)
    return;
  thumb_refresh_pending_ = true;
  set_timer(hwnd_, TIMER_THUMB_REFRESH, kThumbRefreshDelayMs, nullptr);
}

void MainWnd::OnTelemetryEvent(WParam kind, LParam) {
  const char16_t* element = nullptr;
  const char16_t* action = nullptr;
  switch (kind) {
    case 1: element = u"fullPreview", action = u"click"; break;
    case 2: element = u"selectRecoveryPath", action = u"view"; break;
    case 3: element = u"recoveryConfirm", action = u"click"; break;
    default: return;
  }
  const std::u16string prefix = VaultiqMainApp::GetInstance().GetUsageEventPrefix();
  TelemetryHelper::GetInstance().EvPrintSpecialLog(prefix + u"_" + element + u"_" + action, u"");
}
