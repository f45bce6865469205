// MainWnd: the main program's one top-level window and the hub every
// window, worker and companion program talks to.
//
// It shows the pages "home" and "scan" of its tab box "content" and takes
// the messages of main_window_messages.h: from worker threads (posted, or
// sent by the SCAN and DISK workers), from other windows of the program and
// from the previewer. Other processes may hand it only the previewer's
// three messages and the command line and file list copies (its allow-list,
// platform/window/remote_window.h); the rest of the protocol carries
// pointers and promises only this process keeps. Child views reach it by
// the notifications 57-62 raised on their root control.
//
// The object is made by createMainWindow (create_main_window.h), lives as
// long as its window and deletes itself after it. Destroying the window
// ends the process at once (EndProcessNow), unless the program is already
// shutting down. The parts of the home and scan pages are built by their
// own issues' code and join through the containers named here; until then
// the skip rules of a missing part apply. UI thread only.
#pragma once

#include <json/json.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "mainapp/scancore/recovery_item_info.h"
#include "mainapp/scancore/state_observers.h"
#include "mainapp/scancore/trim_utils.h"
#include "platform/window/win_types.h"
#include "zuruva.h"

// Notification codes child views raise on their root control.
inline constexpr int NOTIFY_RUN_COMMAND = 57;
inline constexpr int NOTIFY_SEARCH = 58;
inline constexpr int NOTIFY_SEARCH_STATISTICS = 59;
inline constexpr int NOTIFY_SELECT_INFO_SEARCH = 60;
inline constexpr int NOTIFY_SELECT_INFO_TYPE = 61;
inline constexpr int NOTIFY_SELECT_INFO_PATH = 62;

// Commands of NOTIFY_RUN_COMMAND (its wparam).
inline constexpr int CMD_GO_HOME = 0;
inline constexpr int CMD_LEAVE_SEARCH = 1;
inline constexpr int CMD_RECOVER = 2;
inline constexpr int CMD_DISABLE_TRIM = 3;
inline constexpr int CMD_REFRESH_DISKS = 4;

// Timers of the main window.
inline constexpr uintptr_t TIMER_VIEW_REFRESH = 1000;
// The window's own: the end-of-scan box (wparam the count, lparam 1 finished).
inline constexpr uint32_t WM_APP_SHOW_SCAN_TIPS = 0x8000 + 46;
// The window's own: the password box of a locked volume a tile asked for.
inline constexpr uint32_t WM_APP_UNLOCK_VOLUME = 0x8000 + 47;
inline constexpr uintptr_t TIMER_THUMB_REFRESH = 1002;
inline constexpr uint32_t kThumbRefreshDelayMs = 500;

inline constexpr char16_t kMainWindowAppId[] = u"14ACA47A-E964-4403-92B5-3647474C17D3";
inline constexpr char16_t kSsdTrimWarningValue[] = u"ssd_trim_warning";

// The control names the main window looks up in "xml/MainWnd/MainWnd.xml"
// and in "xml/Menu/MainWndMenu.xml" (the skin checks keep both in step).
inline constexpr const char16_t* kMainWndControls[] = {u"content",
                                                       u"home",
                                                       u"scan",
                                                       u"scan_show",
                                                       u"result_search_tab",
                                                       u"main_loading_box",
                                                       u"user_bar_container",
                                                       u"function_container",
                                                       u"navigation_bar_container",
                                                       u"scan_topbar_container",
                                                       u"scan_bottombar_container",
                                                       u"scan_left_container",
                                                       u"scan_show_container",
                                                       u"search_show_container",
                                                       u"btn_setting_main",
                                                       u"btn_close_main",
                                                       u"__min",
                                                       u"__max",
                                                       u"__restore"};
inline constexpr const char16_t* kMainWndMenuControls[] = {u"update",
                                                           u"now_language",
                                                           u"language_ch",
                                                           u"language_en",
                                                           u"language_ru",
                                                           u"history",
                                                           u"menu_item_icon_language_ch",
                                                           u"menu_item_icon_language_en",
                                                           u"menu_item_icon_language_ru"};

class MainWndFunctionTab;
class MainWndNavigationBar;
class CUserBar;
struct ScanPage;
class MainWndSearchResult;

class MainWnd : public zuruva::tinywin, public ScanSateRefreshObserver {
 public:
  MainWnd();
  ~MainWnd() override;
  MainWnd(const MainWnd&) = delete;
  MainWnd& operator=(const MainWnd&) = delete;

  // zuruva::IDispEvent.
  int GetWndClassName(vq::win::WndClass* wndclass) override;
  vq::win::LResult HandleMessage(uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam,
                                 bool& handled) override;
  void OnStartMessage(vq::win::Hwnd hwnd) override;
  void OnFinalMessage(vq::win::Hwnd hwnd) override;
  // ScanSateRefreshObserver (createMainWindow registers one forwarder for
  // the life of the process, which passes the notices on to the window).
  void ScanStateRefreshNotify(int state) override;

  // Runs the command registered under `id`; nothing for an unknown id.
  void RunCommand(int id);
  // Makes the view whose root this is run commands (NOTIFY_RUN_COMMAND).
  void BindRunCommand(zuruva::IControl* root);

  // Start-up and the disk list (main_wnd_startup.cpp).
  void refreshDisksDataInfo();
  void DisableTrim();
  void InitFastItems();
  // The main menu and closing (main_wnd_menu.cpp).
  void ShowMainMenu(zuruva::IControl* anchor);
  void btnCloseClick();
  void CheckUpdate(bool silent);

  // Scan start (scan_start.cpp): each records its kind and posts its
  // driver to the SCAN queue; the result comes back on the UI queue.
  void excuteVolumeScan(const std::u16string& path);
  void excutePathScan(const std::u16string& path);
  void excuteDiskScan(int disk, uint64_t start, uint64_t end, const std::u16string& name);
  void excuteRecycleScan();
  // Whether a scan start is taken now: no driver queued or running whose
  // result is still to be handled, no unlock in progress.
  bool AcceptsScanStart() const;
  // Scan end, going home and the search page (scan_end.cpp).
  void showScanFinishTips(unsigned count);
  void showScanStopedTips(unsigned count);
  void switch2Home();
  void btnGoHomeClick();
  void ShowSearchResult(const std::u16string& key);
  void LeaveSearch();
  // The scan page's parts, null before the first scan start.
  ScanPage* GetScanPage() const { return scan_page_.get(); }
  // The search results, null before the first search.
  MainWndSearchResult* SearchView() const { return search_view_.get(); }

  // The control of that name in the window, or null.
  zuruva::IControl* FindControl(const char16_t* name) const;
  // The file list another process handed over, waiting for its recovery.
  const Json::Value& PendingFileList() const { return pending_file_list_; }
  // The home page's mode tabs, null before the start message.
  MainWndFunctionTab* FunctionTab() const { return function_tab_.get(); }
  MainWndNavigationBar* NavigationBar() const { return navigation_bar_.get(); }
  CUserBar* UserBar() const { return user_bar_.get(); }

 private:
  using Handler = void (MainWnd::*)(vq::win::WParam wparam, vq::win::LParam lparam);
  static const std::map<uint32_t, Handler>& MessageTable();

  void OnCopyData(vq::win::WParam wparam, vq::win::LParam lparam);
  void OnCommandLine(const void* bytes, uint32_t count);
  void OnFileList(const void* bytes, uint32_t count);
  void OnDiskInfo(const void* bytes, uint32_t count);
  void OnTimer(vq::win::WParam id, vq::win::LParam);
  void OnClose(vq::win::WParam from);
  void OnDestroy(vq::win::WParam, vq::win::LParam);
  void OnDiskInfoUIUpdate(vq::win::WParam, vq::win::LParam);
  void OnScanStateChanged(vq::win::WParam state, vq::win::LParam);
  void OnScanDataClear(vq::win::WParam finished, vq::win::LParam);
  void OnExcuteVolumeScan(vq::win::WParam, vq::win::LParam);
  void OnScanDataArrived(vq::win::WParam, vq::win::LParam);
  void OnRefreshDiskInfo(vq::win::WParam, vq::win::LParam);
  void OnVdsChanged(vq::win::WParam, vq::win::LParam);
  void OnRecvPathType(vq::win::WParam type, vq::win::LParam);
  void OnRecoverFileList(vq::win::WParam, vq::win::LParam);
  void OnThumbRenderFinish(vq::win::WParam, vq::win::LParam);
  void OnTelemetryEvent(vq::win::WParam kind, vq::win::LParam);
  void OnStartScanWithKey(vq::win::WParam, vq::win::LParam key);
  void OnStartScanWithParam(vq::win::WParam kind, vq::win::LParam text);
  void OnScanProgress(vq::win::WParam percent, vq::win::LParam);
  void OnShowScanTips(vq::win::WParam count, vq::win::LParam finished);

  // scan_start.cpp
  void StartScanWithItem(const RecoveryItemInfo& item, bool recycle_mode);
  // scan_unlock.cpp
  void OnUnlockVolume(vq::win::WParam, vq::win::LParam);
  void ScanAfterDiskRefresh(std::shared_ptr<RecoveryItemInfo> item, bool recycle_mode);
  void BuildScanPage();
  void StartScan(int kind, const std::u16string& text);
  void PostDriver(std::function<int()> driver, std::function<void(int)> done);
  void OnPathScanFailed(const std::u16string& linux_path);
  void OnScanFailed(const char16_t* content_id);
  void OnVolumeScanFailed(const std::u16string& path);
  // scan_end.cpp
  void switch2Scan();
  void ReactToScanState(int state);
  void PostCountForTips(bool finished);
  void OnViewRefreshTimer();
  void OnPageNotify(zuruva::_Msg* msg);
  void BuildSearchView();

  // main_wnd_startup.cpp
  void SetWindowIcons();
  bool RefuseOldSystem();
  void CheckSsdTrim();
  void MarkTrimWarningOn();
  void SwitchTrimOff(bool from_pages);
  void OnTrimSwitchedOff(bool from_pages, const SsdTrimState& state);
  bool ShowsPage(int page) const;

  zuruva::ITabBox* result_search_tab_ = nullptr;
  zuruva::ITabBox* content_ = nullptr;
  zuruva::IBox* main_loading_box_ = nullptr;
  bool m_loadDiskInfoFinish = false;
  bool m_clearDataInfoFinish = true;
  bool thumb_refresh_pending_ = false;
  Json::Value pending_file_list_;
  std::u16string last_folder_scan_root_;
  std::map<int, std::function<void()>> commands_;
  std::shared_ptr<MainWndFunctionTab> function_tab_;
  std::unique_ptr<MainWndNavigationBar> navigation_bar_;
  std::unique_ptr<CUserBar> user_bar_;
  std::unique_ptr<ScanPage> scan_page_;
  std::unique_ptr<MainWndSearchResult> search_view_;
  int drivers_pending_ = 0;  // posted drivers whose result is not handled yet
  bool unlock_pending_ = false;
  struct PendingUnlock {
    std::shared_ptr<RecoveryItemInfo> item;
    bool recycle_mode = false;
  };
  std::optional<PendingUnlock> pending_unlock_;
  bool trim_switching_ = false;        // a switch-off waits on DISK
  uint64_t last_data_arrived_ms_ = 0;  // monotonic, 0: none since the timer started
};

// The box that asks before the program closes on the scan page: "Exit"
// answers cancel (1), "Continue" OK (0).
struct MessageTipsParam;
MessageTipsParam MakeCloseConfirmation();

// Whether the drive pages show their TRIM warning (set by the first disk
// list of a process, or when the TRIM box was closed; cleared when TRIM was
// switched off).
bool IsSsdTrimWarningOn();
// Milliseconds of the steady clock (the view-refresh timer's measure).
uint64_t MonotonicMs();
// A fresh process's TRIM state: the next disk list looks again.
void ResetTrimCheckForTesting();
