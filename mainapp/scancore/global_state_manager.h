// The scan-state hub: the state that the main window, the result page and
// its views share while a scan and its results are shown, and the lists of
// observers that hear when it changes.
//
// It holds the scan state (scan_state.h; 5 at first), whether the user has
// left the result page ("go home", 1 at first) and whether the current scan
// driver has returned, what the result page shows (the folder key or the
// category) and how (show type, display mode, sort state), the recovery
// output layout, and the drive letter of every opened engine volume.
//
// Threads: the go-home and scan-finished flags are atomic (the SCAN, DATA
// and UI threads use them); SetOpenCtxVolume runs as a task of queue 0;
// everything else, observer registration and every notification belong to
// the UI thread and take no lock. A setter that changes something notifies
// the matching list synchronously, front to end, before it returns.
// Observers are not owned and never removed: they must outlive the hub's
// use of them.
#pragma once

#include <atomic>
#include <list>
#include <map>

#include "mainapp/scancore/scan_item_key.h"
#include "mainapp/scancore/scan_state.h"
#include "mainapp/scancore/state_observers.h"

// What the result page shows; all zero: nothing selected.
struct ContextInfo {
  ScanItemComKey folder;
  uint32_t category = 0;
};

class GlobalStateManager {
 public:
  static GlobalStateManager& GetInstance();
  GlobalStateManager() = default;
  GlobalStateManager(const GlobalStateManager&) = delete;
  GlobalStateManager& operator=(const GlobalStateManager&) = delete;

  // append: at the end of the list; otherwise first.
  void AddViewRefreshObserver(ViewRefreshObserver* observer, bool append);
  void AddScanStateObserver(ScanSateRefreshObserver* observer, bool append);
  void AddContextInfoObserver(ContextInfoRefreshObserver* observer, bool append);
  void AddShowTypeObserver(ScanResultShowTypeRefreshObserver* observer, bool append);
  void AddDisplayModeObserver(ScanResultDisplayModeRefreshObserver* observer, bool append);
  void AddThumbObserver(ThumbRefreshObserver* observer, bool append);
  void AddSortStateObserver(SortSateRefreshObserver* observer, bool append);

  bool IsGoHome() const { return go_home_.load() != 0; }
  void SetGoHome(bool value) { go_home_.exchange(value ? 1 : 0); }
  bool IsScanFinished() const { return scan_finished_.load() != 0; }
  void SetScanFinished(bool value) { scan_finished_.exchange(value ? 1 : 0); }

  int GetScanState() const { return scan_state_; }
  // Refused (one trace line, no change) when the state is the current one,
  // or when no scan is shown (ScanState_No) and the new state does not start
  // one (ScanState_Scanning or ScanState_DeepScanning).
  void SetScanState(int state);

  ContextInfo GetContextInfo() const { return context_; }
  // Both reset the sort state and tell the sort list (0) before the context
  // list, when something changed.
  void SetContextFolder(uintptr_t volume, uint32_t group, uintptr_t context);
  void SetContextType(uint32_t category);
  void ResetContextInfo() { context_ = ContextInfo(); }

  // Atomic: the previewer launch reads it on the DATA thread.
  int GetRecvPathType() const { return recv_path_type_.load(); }
  void SetRecvPathType(int type) { recv_path_type_ = type; }
  // Posts WM_RECV_PATH_TYPE to the previewer's preview window (in this or
  // another process) when one exists.
  void PostRecvPathTypeToPreview(int type);

  // Ignored (with a trace line) after the user went home.
  void SetOpenCtxVolume(uintptr_t volume, char16_t letter);
  // 0 for a volume never registered.
  char16_t GetOpenCtxVolume(uintptr_t volume) const;
  void ClearOpenCtxVolumes() { letters_.clear(); }

  int GetScanResultShowType() const { return show_type_; }
  void SetScanResultShowType(int show_type);
  int GetLastShowType() const { return last_show_type_; }
  // The search view (2) is never the one to return to.
  void SetLastShowType(int show_type);
  int GetScanResultDisplayMode() const { return display_mode_; }
  void SetScanResultDisplayMode(int mode);

  bool IsDeepRecoveryMode() const { return deep_recovery_mode_; }
  void SetDeepRecoveryMode(bool value) { deep_recovery_mode_ = value; }
  // The kind of the scan last started (0 recycle bin, 1 volume, 2 folder,
  // 3 disk region), kept until the next start.
  int GetScanKind() const { return scan_kind_; }
  void SetScanKind(int kind) { scan_kind_ = kind; }
  bool IsSsdTrimOn() const { return ssd_trim_on_; }
  void SetSsdTrimOn(bool value) { ssd_trim_on_ = value; }

  int GetSortState() const { return sort_state_; }
  void SetSortState(int state) { sort_state_ = state; }
  void NotifySortStateChanged(int requery);
  // Sort state 0, and the sort list hears 1.
  void ResetSortState();
  void NotifyViewRefresh();
  void NotifyThumbRefresh(int value);

 private:
  template <typename Observer>
  static void Add(std::list<Observer*>& list, Observer* observer, bool append) {
    if (append)
      list.push_back(observer);
    else
      list.push_front(observer);
  }
  void NotifySort(int requery);

  std::atomic<uint8_t> go_home_{1};
  std::atomic<uint8_t> scan_finished_{0};
  ContextInfo context_;
  int scan_state_ = ScanState_Finish;
  std::atomic<int> recv_path_type_{0};
  std::map<uintptr_t, char16_t> letters_;
  int show_type_ = 0;
  int last_show_type_ = 0;
  int display_mode_ = 0;
  bool deep_recovery_mode_ = false;
  bool ssd_trim_on_ = false;
  int sort_state_ = 0;
  int scan_kind_ = 1;
  std::list<ViewRefreshObserver*> view_observers_;
  std::list<ScanSateRefreshObserver*> scan_state_observers_;
  std::list<ContextInfoRefreshObserver*> context_observers_;
  std::list<ScanResultShowTypeRefreshObserver*> show_type_observers_;
  std::list<ScanResultDisplayModeRefreshObserver*> display_mode_observers_;
  std::list<ThumbRefreshObserver*> thumb_observers_;
  std::list<SortSateRefreshObserver*> sort_observers_;
};
