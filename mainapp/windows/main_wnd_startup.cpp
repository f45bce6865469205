// MainWnd: what it does once its layout is built, the disk list with its
// loading overlay, and the one-time TRIM warning.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/app_settings.h"
#include "common/log_writer.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/merrow_manager.h"
#include "mainapp/scancore/recovery_item_info.h"
#include "mainapp/scancore/telemetry_helper.h"
#include "mainapp/windows/function_tab.h"
#include "mainapp/windows/main_wnd.h"
#include "mainapp/windows/message_tips.h"
#include "mainapp/windows/navigation_bar.h"
#include "mainapp/windows/notify_tips.h"
#include "mainapp/windows/process_end.h"
#include "mainapp/windows/recovery_layout.h"
#include "mainapp/windows/scan_page_support.h"
#include "mainapp/windows/system_probes.h"
#include "mainapp/windows/user_bar.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/remote_window.h"
#include "platform/window/window.h"
#include "platform/window/window_centering.h"
#include "platform/window/window_icon.h"
#include "platform/window/window_styles.h"
#include "zuruva/core/image_loader.h"
#include "zuruva/core/window_icon_image.h"

using namespace vq::win;

namespace {

// Once per process: the first disk list looks for a drive that takes TRIM.
bool g_trim_check_done = false;
bool g_ssd_trim_warning_on = false;

// The sizes desktops draw window icons at; the icon's drawing is 16 units.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128};
constexpr char16_t kIconPath[] = u"../../image/default/app_icon.svg";

// The XP refusal names the system in the language setting's language.
const char16_t* RefusalText(int language) {
  switch (language) {
    case kLanguageChinese: return u"此文件不支持Windows XP系统";
    case kLanguageRussian: return u"Данный файл несовместим с Windows XP";
    default: return u"This file is not compatible with Windows XP";
  }
}

// What other processes may hand the main window: the previewer's three
// messages, whose parameters are small values, and the copies of another
// start and of the previewer. Everything else of the protocol is the
// program's own, and much of it carries pointers.
RemoteMessageFilter OutsideMessages() {
  constexpr RemoteValues kLayouts{kRecvKeepStructure, kRecvFlat};
  constexpr RemoteValues kPreviewerEvents{1, 3};  // OnTelemetryEvent's kinds
  return RemoteMessageFilter{{{WM_RECV_PATH_TYPE, kLayouts, remote_only(0)},
                              {WM_THUMB_RENDER_FINISH, remote_only(0), remote_only(0)},
                              {WM_TELEMETRY_EVENT, kPreviewerEvents, remote_only(0)}},
                             {remote_only(COPYDATA_COMMAND_LINE), remote_only(COPYDATA_FILE_LIST)}};
}

}  // namespace

bool IsSsdTrimWarningOn() { return g_ssd_trim_warning_on; }

void ResetTrimCheckForTesting() {
  g_trim_check_done = false;
  g_ssd_trim_warning_on = false;
}

void MainWnd::OnStartMessage(Hwnd hwnd) {
  tinywin::OnStartMessage(hwnd);
  set_remote_message_filter(hwnd, OutsideMessages());
  SetWindowIcons();
  if (RefuseOldSystem())
    return;
  TelemetryHelper::GetInstance().EvPrintSpecialLog(u"app_launch", u"");
  InitFastItems();
  user_bar_ = std::make_unique<CUserBar>();
  (void)user_bar_->Init(this, dynamic_cast<zuruva::IBox*>(FindControl(u"user_bar_container")));
  function_tab_ = std::make_shared<MainWndFunctionTab>(this);
  if (function_tab_->Init(dynamic_cast<zuruva::IBox*>(FindControl(u"function_container"))))
    BindRunCommand(function_tab_->Root());
  navigation_bar_ = std::make_unique<MainWndNavigationBar>(this);
  if (navigation_bar_->Init(dynamic_cast<zuruva::IBox*>(FindControl(u"navigation_bar_container")), function_tab_))
    navigation_bar_->Select(u"delete_recovery_item");
  content_ = dynamic_cast<zuruva::ITabBox*>(FindControl(u"content"));
  main_loading_box_ = dynamic_cast<zuruva::IBox*>(FindControl(u"main_loading_box"));
  result_search_tab_ = dynamic_cast<zuruva::ITabBox*>(FindControl(u"result_search_tab"));
  refreshDisksDataInfo();
  VaultiqMainApp::GetInstance().SetMainHwnd(hwnd);
  vq::win::center_window(hwnd);
  show_window(hwnd, SW_SHOW);
  CheckUpdate(true);
  Bind(u"btn_close_main", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { btnCloseClick(); });
  Bind(u"btn_setting_main", zuruva::EVENT_CLICK, [this](zuruva::_Msg* msg) { ShowMainMenu(msg->sender); });
}

void MainWnd::SetWindowIcons() {
  std::vector<IconImage> images;
  const std::u16string path = zuruva::GetThemeDir() + kIconPath;
  for (const int size : kIconSizes) {
    const std::u16string scale = vq::text::from_utf8(std::to_string(size / 16.0));
    const std::shared_ptr<zuruva::ImageInfo> icon = zuruva::LoadImage(path.c_str(), 100, u"", scale);
    if (icon && icon->bitmap())
      images.push_back(zuruva::ToIconImage(*icon->bitmap()));
  }
  set_window_icon(hwnd_, std::move(images));
}

bool MainWnd::RefuseOldSystem() {
  if (!IsRefusedWindowsVersion(GetSystemProbes().windows_version()))
    return false;
  MessageTipsParam param(u"", zuruva::GetLangText(u"STRID_OK"), RefusalText(ReadLanguageSetting()));
  param.title = u"Vaultiq";
  param.icon = kTipsIconRedError;
  ShowMessageTips(hwnd_, param);
  EndProcessNow(0);
  return true;
}

void MainWnd::InitFastItems() {
  struct Fast {
    int kind;
    const char16_t* key;
    const char16_t* name;
  };
  const Fast items[] = {
      {kRecoveryItemRecycleBin, u"recycle_bin", u"STRID_LOCAL_RECOVERY_RECYCLE_BIN"},
      {kRecoveryItemDesktop, u"desktop", u"STRID_LOCAL_RECOVERY_DESKTOP"},
      {kRecoveryItemFolder, u"folder", u"STRID_LOCAL_RECOVERY_FOLDER"},
  };
  for (const Fast& fast : items) {
    auto item = std::make_shared<RecoveryItemInfo>();
    item->SetKind(fast.kind);
    item->SetKey(fast.key);
    item->SetName(zuruva::GetLangText(fast.name));
    MerrowManager::GetInstance().AddFastItem(std::move(item));
  }
}

bool MainWnd::ShowsPage(int page) const { return content_ != nullptr && content_->GetCurSel() == page; }

void MainWnd::refreshDisksDataInfo() {
  WriteLog(kLogTrace, u"MainWnd::refreshDisksDataInfo", __LINE__, u"reload the disk list");
  if (main_loading_box_ != nullptr) {
    m_loadDiskInfoFinish = false;
    main_loading_box_->SetVisible(true);
  }
  // The disk model walks the disks on DISK and sends the document back
  // (COPYDATA_DISK_INFO).
  ThreadPool::PostTask(ThreadSlot::Disk, [] { MerrowManager::GetInstance().EnumVdsToJson(); });
}

void MainWnd::OnDiskInfoUIUpdate(WParam, LParam) {
  WriteLog(kLogTrace, u"MainWnd::OnDiskInfoUIUpdate", __LINE__, u"set m_loadDiskInfoFinish value to true");
  m_loadDiskInfoFinish = true;
  // The overlay goes once the list is in and no clearing is outstanding;
  // the function tab rebuilds its drive pages here once it is built.
  if (main_loading_box_ != nullptr && m_clearDataInfoFinish) {
    WriteLog(kLogTrace, u"MainWnd::OnDiskInfoUIUpdate", __LINE__,
             u"m_clearDataInfoFinish is true, set loading visible false");
    main_loading_box_->SetVisible(false);
  }
  if (function_tab_)
    function_tab_->ReloadPages();
  CheckSsdTrim();
}

void MainWnd::CheckSsdTrim() {
  if (g_trim_check_done)
    return;
  g_trim_check_done = true;
  WriteLog(kLogTrace, u"MainWnd::OnDiskInfoUIUpdate", __LINE__, u"begin check ssd trim");
  const SystemProbes& probes = GetSystemProbes();
  for (const std::u16string& drive : probes.physical_drives()) {
    if (!probes.device_trim_enabled(drive)) {
      WriteLog(kLogTrace, u"MainWnd::OnDiskInfoUIUpdate", __LINE__, u"disk %s not support ssd trim", drive);
      continue;
    }
    WriteLog(kLogTrace, u"MainWnd::OnDiskInfoUIUpdate", __LINE__, u"disk %s support ssd trim", drive);
    if (!probes.system_trim_enabled())
      return;
    uint32_t shown = 0;
    ReadRegistryDword(kConfigKey, kSsdTrimWarningValue, shown, CurrentUserRoot());
    WriteLog(kLogTrace, u"MainWnd::OnDiskInfoUIUpdate", __LINE__, u"ssd trim open with pop %d", shown);
    if (shown != 0) {
      MarkTrimWarningOn();
      return;
    }
    WriteRegistryDword(kConfigKey, kSsdTrimWarningValue, 1, CurrentUserRoot());
    const MessageTipsParam param(u"", zuruva::GetLangText(u"STRID_MAINWND_CLOSE_TRIM"),
                                 zuruva::GetLangText(u"STRID_MAINWND_SSD_TRIM"));
    if (ShowMessageTips(hwnd_, param) != kTipsResultOk)
      MarkTrimWarningOn();
    else
      SwitchTrimOff(false);
    return;
  }
}

// The drive pages read the warning when they are made; the function tab
// refreshes the ones already made once it is built.
void MainWnd::MarkTrimWarningOn() {
  g_ssd_trim_warning_on = true;
  GlobalStateManager::GetInstance().SetSsdTrimOn(true);
  if (function_tab_)
    function_tab_->RefreshTrimTips();
}

void MainWnd::DisableTrim() { SwitchTrimOff(true); }

// Switching TRIM off waits for the administrator's answer in the desktop's
// dialog, so it runs on DISK; a second request meanwhile is not taken.
void MainWnd::SwitchTrimOff(bool from_pages) {
  if (trim_switching_)
    return;
  trim_switching_ = true;
  const std::function<SsdTrimState()> disable = GetSystemProbes().disable_system_trim;
  const uint32_t ui = get_current_thread_id();
  ThreadPool::PostTask(ThreadSlot::Disk, [disable, from_pages, ui] {
    SsdTrimState state = disable();
    ThreadPool::PostTask(ThreadSlot::UI, [from_pages, state = std::move(state)] {
      if (MainWnd* wnd = CurrentMainWnd())
        wnd->OnTrimSwitchedOff(from_pages, state);
    });
    // Queue 0 runs when the UI thread's loop goes idle: wake it.
    post_thread_message(ui, WM_NULL, 0, 0);
  });
}

// Off: the success toast, and the pages' warning goes. The timer stopped
// but file systems still mounted with "discard": a box names them, since
// only the administrator can remount them. Refused or failed: the failure
// toast. From the first-load box a failure does not switch the pages'
// warning on in this run (the next start does, silently).
void MainWnd::OnTrimSwitchedOff(bool from_pages, const SsdTrimState& state) {
  trim_switching_ = false;
  if (!state.on()) {
    ShowNotifyTips(hwnd_, kNotifySuccess, zuruva::GetLangText(u"STRID_MAINWND_TRIM_SUCCESS"));
    if (from_pages) {
      g_ssd_trim_warning_on = false;
      GlobalStateManager::GetInstance().SetSsdTrimOn(false);
      if (function_tab_)
        function_tab_->RefreshTrimTips();
    }
    return;
  }
  if (state.periodic || state.online_mounts.empty()) {
    ShowNotifyTips(hwnd_, kNotifyFailed, zuruva::GetLangText(u"STRID_MAINWND_TRIM_FAILED"));
    return;
  }
  // One a line: a path may not break.
  std::u16string mounts;
  for (const std::u16string& mount : state.online_mounts)
    mounts += (mounts.empty() ? u"" : u"\n") + mount;
  MessageTipsParam param(u"", zuruva::GetLangText(u"STRID_OK"),
                         vq::text::wformat(zuruva::GetLangText(u"STRID_MAINWND_TRIM_DISCARD_MOUNTS"), mounts));
  param.icon = kTipsIconYellowWarning;
  ShowMessageTips(hwnd_, param);
}
