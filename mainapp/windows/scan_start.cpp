// MainWnd: scan start. A tile's drive key or a ready kind and text become a
// scan driver on the SCAN queue; the scan page is built on the first start;
// what a driver returns is handled back on the UI queue.
#include <json/json.h>

#include <functional>
#include <string>
#include <utility>

#include "common/app_settings.h"
#include "common/json_utils.h"
#include "common/log_writer.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/merrow_manager.h"
#include "mainapp/scancore/recovery_entry_info.h"
#include "mainapp/scancore/telemetry_helper.h"
#include "mainapp/windows/function_tab.h"
#include "mainapp/windows/left_bar.h"
#include "mainapp/windows/main_wnd.h"
#include "mainapp/windows/message_tips.h"
#include "mainapp/windows/scan_bottom_bar.h"
#include "mainapp/windows/scan_folder.h"
#include "mainapp/windows/scan_page.h"
#include "mainapp/windows/scan_page_support.h"
#include "mainapp/windows/scan_result_page.h"
#include "mainapp/windows/scan_result_views.h"
#include "mainapp/windows/scan_top_bar.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_timer.h"
#include "zuruva/core/lang_table.h"

using namespace vq::win;

namespace {

template <typename... Args>
void Trace(const char16_t* where, const char16_t* format, const Args&... args) {
  WriteLog(kLogTrace, where, __LINE__, format, args...);
}

// Joins a part's link to the hub once per process; `front` for each kind
// says where it goes in that kind's list.
struct LinkPlaces {
  int state = 0, view = 0, context = 0, show_type = 0, mode = 0;  // 0 not, 1 front, 2 back
};

void RegisterOnce(PartLink& link, const LinkPlaces& places) {
  if (link.registered)
    return;
  link.registered = true;
  GlobalStateManager& hub = GlobalStateManager::GetInstance();
  if (places.state != 0)
    hub.AddScanStateObserver(&link, places.state == 2);
  if (places.view != 0)
    hub.AddViewRefreshObserver(&link, places.view == 2);
  if (places.context != 0)
    hub.AddContextInfoObserver(&link, places.context == 2);
  if (places.show_type != 0)
    hub.AddShowTypeObserver(&link, places.show_type == 2);
  if (places.mode != 0)
    hub.AddDisplayModeObserver(&link, places.mode == 2);
}

// Builds one part into its box when it is not built yet; a part whose box
// or layout is missing is tried again at the next start.
template <typename Part>
Part* BuildPart(std::unique_ptr<Part>& part, MainWnd& wnd, const char16_t* container, PartLink& link,
                const LinkPlaces& places) {
  if (part != nullptr)
    return nullptr;
  auto made = std::make_unique<Part>();
  if (!made->Init(&wnd, dynamic_cast<zuruva::IBox*>(wnd.FindControl(container))))
    return nullptr;
  part = std::move(made);
  link.Target(part.get());
  RegisterOnce(link, places);
  return part.get();
}

constexpr int kScanRecycle = 0;
constexpr int kScanVolume = 1;
constexpr int kScanFolder = 2;
constexpr int kScanRegion = 3;

}  // namespace

bool MainWnd::AcceptsScanStart() const { return drivers_pending_ == 0 && !unlock_pending_; }

void MainWnd::OnStartScanWithKey(WParam, LParam lparam) {
  const std::u16string key = lparam != 0 ? reinterpret_cast<const char16_t*>(lparam) : u"";
  if (!AcceptsScanStart()) {
    Trace(u"MainWnd::OnStartScanWithKey", u"a scan is under way, start ignored");
    return;
  }
  const bool recycle_mode = function_tab_ != nullptr && function_tab_->CurrentTab() == u"recycle_recovery_item";
  const std::shared_ptr<RecoveryItemInfo> item = MerrowManager::GetInstance().FindItemByKey(key);
  if (item == nullptr) {
    Trace(u"MainWnd::OnStartScanWithKey", u"can not find volume info");
    return;
  }
  if (item->GetKind() != kRecoveryItemBitLockerLocked) {
    StartScanWithItem(*item, recycle_mode);
    return;
  }
  // The volume is scanned once the user has unlocked it (scan_unlock.cpp);
  // the tile's click is still on the stack, so the password box opens
  // after it. Clicks meanwhile are not taken.
  unlock_pending_ = true;
  pending_unlock_ = PendingUnlock{item, recycle_mode};
  post_message(hwnd_, WM_APP_UNLOCK_VOLUME, 0, 0);
}

void MainWnd::StartScanWithItem(const RecoveryItemInfo& item, bool recycle_mode) {
  int kind = kScanVolume;
  std::u16string text;
  if (!item.GetDriveLetter().empty()) {
    text = item.GetDriveLetter() + u":\\";
    if (recycle_mode) {
      kind = kScanFolder;
      text += u"$RECYCLE.BIN\\";
    }
  } else {
    const std::map<std::u16string, int> disks = MerrowManager::GetInstance().GetDiskMap();
    const auto disk = disks.find(item.GetDiskId());
    if (disk == disks.end() || disk->second < 0) {
      // A disk that cannot be named cannot be opened: the tile says so, and
      // the list is read again.
      Trace(u"MainWnd::OnStartScanWithKey", u"the region's disk has no number");
      OnScanFailed(u"STRID_REFRESH_DISK_PLEASE");
      return;
    }
    const int64_t offset = item.GetDiskOffset(item.GetDiskId());
    Json::Value region(Json::objectValue);
    region["disk"] = static_cast<Json::UInt>(disk->second);
    region["name"] = vq::text::to_utf8(item.GetName());
    region["offset"] = std::to_string(offset);
    region["end_offset"] = std::to_string(offset + item.GetTotalSize());
    std::string json;
    JsonWriteText(region, json);
    while (!json.empty() && json.back() == '\n')
      json.pop_back();
    text = vq::text::from_utf8(json);
    kind = kScanRegion;
  }
  RecoveryEntryInfo::Values entry = RecoveryEntryInfo::GetInstance().Get();
  entry.first_flag = item.IsLocal();
  RecoveryEntryInfo::GetInstance().Set(entry);
  VaultiqMainApp& app = VaultiqMainApp::GetInstance();
  app.SetSecondText(item.GetDriveLetter());
  const char16_t* scan = item.GetKind() == kRecoveryItemLostRegion ? u"scanLostPartition"
                         : item.IsLocal()                          ? u"scanDisk"
                                                                   : u"scanExternal";
  app.SetUsageEventPrefix(app.GetUsageEventPrefix() + u"_" + scan);
  TelemetryHelper::GetInstance().EvPrintSpecialLog(vq::text::wformat(u"%s_%s", app.GetUsageEventPrefix(), u"click"),
                                                   app.GetSecondText());
  send_message(VaultiqMainApp::GetInstance().GetMainHwnd(), WM_START_SCAN_WITH_PARAM, static_cast<WParam>(kind),
               reinterpret_cast<LParam>(text.c_str()));
}

void MainWnd::OnStartScanWithParam(WParam kind, LParam lparam) {
  if (!AcceptsScanStart()) {
    Trace(u"MainWnd::OnStartScanWithParam", u"a scan is under way, start ignored");
    return;
  }
  SetClickedFlag();
  KrLogicManager::GetInstance().SetDeepScan(false);
  BuildScanPage();
  const std::u16string text = lparam != 0 ? reinterpret_cast<const char16_t*>(lparam) : u"";
  last_folder_scan_root_.clear();
  StartScan(static_cast<int>(kind), text);
}

void MainWnd::BuildScanPage() {
  if (scan_page_ == nullptr)
    scan_page_ = std::make_unique<ScanPage>();
  ScanPage& page = *scan_page_;
  if (MainWndTopBar* bar = BuildPart(page.top_bar, *this, u"scan_topbar_container", TopBarLink(),
                                     LinkPlaces{.state = 1, .context = 2, .show_type = 2, .mode = 2})) {
    BindRunCommand(bar->GetRootControl());
    BindControl(bar->GetRootControl(), NOTIFY_SEARCH, [this](zuruva::_Msg* msg) {
      ShowSearchResult(msg->lparam != 0 ? reinterpret_cast<const char16_t*>(msg->lparam) : u"");
    });
  }
  if (MainWndBottomBar* bar = BuildPart(page.bottom_bar, *this, u"scan_bottombar_container", BottomBarLink(),
                                        LinkPlaces{.state = 1, .view = 1, .show_type = 1}))
    BindRunCommand(bar->GetRootControl());
  BuildPart(page.left_bar, *this, u"scan_left_container", LeftBarLink(), LinkPlaces{.state = 1, .view = 2});
  if (MainWndScanResult* result = BuildPart(page.result, *this, u"scan_show_container", ScanResultLink(),
                                            LinkPlaces{.state = 1, .view = 2, .show_type = 2})) {
    HostResultViews(*this, *result);
    BindRunCommand(result->GetRootControl());
    for (const int code : {NOTIFY_SELECT_INFO_PATH, NOTIFY_SELECT_INFO_TYPE})
      BindControl(result->GetRootControl(), code, [this](zuruva::_Msg* msg) { OnPageNotify(msg); });
  }
  commands_[CMD_GO_HOME] = [this] { btnGoHomeClick(); };
  commands_[CMD_LEAVE_SEARCH] = [this] { LeaveSearch(); };
}

void MainWnd::OnPageNotify(zuruva::_Msg* msg) {
  if (scan_page_ == nullptr || scan_page_->bottom_bar == nullptr)
    return;
  const auto text = [](intptr_t value) {
    return value != 0 ? std::u16string(reinterpret_cast<const char16_t*>(value)) : std::u16string();
  };
  scan_page_->bottom_bar->SetSelectInfo(text(static_cast<intptr_t>(msg->lparam)),
                                        text(static_cast<intptr_t>(msg->wparam)), msg->type);
}

void MainWnd::StartScan(int kind, const std::u16string& text) {
  switch (kind) {
    case kScanFolder:
      if (const std::u16string root = VolumeRootOf(text); !root.empty()) {
        Trace(u"MainWnd::OnStartScanWithParam", u"switch to excuteVolumeScan");
        excuteVolumeScan(root);
      } else {
        excutePathScan(text);
      }
      break;
    case kScanVolume: excuteVolumeScan(text); break;
    case kScanRegion: {
      Json::Value region;
      if (!JsonParseText(vq::text::to_utf8(text).c_str(), region) || !region.isObject())
        return;
      int disk = 0;
      uint64_t offset = 0;
      uint64_t end = 0;
      std::u16string name;
      JsonGetString(region["name"], name);
      // Every member the region needs must be there: none is guessed.
      if (!region.isMember("disk") || !region.isMember("offset") || !region.isMember("end_offset") ||
          !JsonGetInt(region["disk"], disk) || !JsonGetUInt64(region["offset"], offset) ||
          !JsonGetUInt64(region["end_offset"], end)) {
        Trace(u"MainWnd::OnStartScanWithParam", u"region text lacks disk, offset or end_offset: %s", text);
        return;
      }
      excuteDiskScan(disk, offset, end, name);
      break;
    }
    case kScanRecycle: excuteRecycleScan(); break;
    default: break;
  }
}

void MainWnd::PostDriver(std::function<int()> driver, std::function<void(int)> done) {
  ++drivers_pending_;
  ThreadPool::PostTask(ThreadSlot::Scan, [driver = std::move(driver), done = std::move(done)] {
    const int result = driver();
    ThreadPool::PostTask(ThreadSlot::UI, [result, done] {
      MainWnd* wnd = CurrentMainWnd();
      if (wnd == nullptr)
        return;
      --wnd->drivers_pending_;
      done(result);
    });
  });
}

void MainWnd::excuteVolumeScan(const std::u16string& path) {
  GlobalStateManager::GetInstance().SetScanKind(kScanVolume);
  PostDriver([path] { return KrLogicManager::GetInstance().ScanRecvWithVolume(path); },
             [path](int result) {
               if (MainWnd* wnd = CurrentMainWnd(); wnd != nullptr && result != 0)
                 wnd->OnVolumeScanFailed(path);
             });
}

void MainWnd::excutePathScan(const std::u16string& path) {
  Trace(u"MainWnd::excutePathScan", u"path is %s", path);
  std::u16string target;
  const FolderScanPlace place = ResolveScanFolder(path, &target);
  if (!target.empty())
    Trace(u"MainWnd::excutePathScan", u"reparse point target to %s", target);
  if (place.drive_path.empty()) {
    OnPathScanFailed(vq::text::from_utf8(place.fs_type));
    return;
  }
  last_folder_scan_root_ = place.drive_path.substr(0, 3);
  GlobalStateManager::GetInstance().SetScanKind(kScanFolder);
  const std::u16string drive_path = place.drive_path;
  PostDriver([drive_path] { return KrLogicManager::GetInstance().ScanRecvWithPath(drive_path); },
             [](int result) {
               if (MainWnd* wnd = CurrentMainWnd(); wnd != nullptr && result != 0)
                 wnd->OnScanFailed(result == KrLogicManager::kPathMissing ? u"STRID_SCAN_PATH_MISSING"
                                                                          : u"STRID_REFRESH_PATH_PLEASE");
             });
}

void MainWnd::excuteDiskScan(int disk, uint64_t start, uint64_t end, const std::u16string& name) {
  Trace(u"MainWnd::excuteDiskScan", u"disk id is %d, start offset is %s, end offset is %s, path name is %s", disk,
        std::to_string(start), std::to_string(end), name);
  GlobalStateManager::GetInstance().SetScanKind(kScanRegion);
  PostDriver(
      [disk, start, end, name] { return KrLogicManager::GetInstance().ScanRecvWithDisk(disk, start, end, name); },
      [](int result) {
        if (MainWnd* wnd = CurrentMainWnd(); wnd != nullptr && result != 0)
          wnd->OnScanFailed(u"STRID_REFRESH_DISK_PLEASE");
      });
}

void MainWnd::excuteRecycleScan() {
  Trace(u"MainWnd::excuteRecycleScan", u"scan the recycle bins");
  GlobalStateManager::GetInstance().SetScanKind(kScanRecycle);
  RecoveryItemList volumes = MerrowManager::GetInstance().GetLocalVolumes();
  PostDriver([volumes = std::move(volumes)] { return KrLogicManager::GetInstance().ScanRecvWithRecycle(volumes); },
             [](int result) {
               if (MainWnd* wnd = CurrentMainWnd(); wnd != nullptr && result != 0)
                 wnd->OnScanFailed(u"STRID_REFRESH_DISK_PLEASE");
             });
}

// A folder the engine cannot scan is refused before the queue: the box
// names its file system, which says more than "directory info changed".
void MainWnd::OnPathScanFailed(const std::u16string& fs_type) {
  WriteLog(kLogError, u"MainWnd::excutePathScan", __LINE__, u"folder on %s refused", fs_type);
  const std::u16string name = fs_type.empty() ? zuruva::GetLangText(u"STRID_SCAN_FS_UNKNOWN") : fs_type;
  MessageTipsParam param(u"", zuruva::GetLangText(u"STRID_OK"),
                         vq::text::wformat(zuruva::GetLangText(u"STRID_SCAN_FS_UNSUPPORTED"), name));
  param.icon = kTipsIconBlueInfo;
  ShowMessageTips(hwnd_, param);
  switch2Home();
  refreshDisksDataInfo();
}

void MainWnd::OnScanFailed(const char16_t* content_id) {
  WriteLog(kLogError, u"MainWnd::OnScanFailed", __LINE__, u"failed");
  kill_timer(hwnd_, TIMER_VIEW_REFRESH);
  MessageTipsParam param(u"", zuruva::GetLangText(u"STRID_OK"), zuruva::GetLangText(content_id));
  param.icon = kTipsIconBlueInfo;
  ShowMessageTips(hwnd_, param);
  switch2Home();
  refreshDisksDataInfo();
}

void MainWnd::OnVolumeScanFailed(const std::u16string& path) {
  WriteLog(kLogError, u"MainWnd::OnVolumeScanFailed", __LINE__, u"failed, swith to disk scan");
  const VolumeDiskInfoMap places = MerrowManager::GetInstance().GetVolumeDiskInfos();
  const auto found = path.empty() ? places.end() : places.find(path.substr(0, 1));
  if (found == places.end() || found->second.empty() || found->second.front() == nullptr) {
    Trace(u"MainWnd::OnVolumeScanFailed", u"can not find disk info");
    return;
  }
  const VolumeDiskInfo& where = *found->second.front();
  excuteDiskScan(where.device_number, static_cast<uint64_t>(where.start), static_cast<uint64_t>(where.end), path);
}
