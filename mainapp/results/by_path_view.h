// The by-path result view (MainWndScanPathResult): the right-hand side of
// the scan page while the folder tree is open. It lists the open folder (a
// folder, a status group or a volume root): its subfolders first, then its
// files, each part in the sort order of its own. The user checks rows (the
// checks live in FilePathDCManager, which the folder tree shares; a folder
// row's check goes to the tree, which applies it below the folder), enters
// a folder by opening its row, and opens a file to preview it with the
// other files shown.
//
// Queries are tasks at the front of the DATA queue and their answers come
// back at the back of the UI queue; only the latest query's answer is
// applied, and one after going home is dropped ("go home click, so data
// give up"). A context or filter change rebuilds the view; the periodic
// refresh during a scan keeps the list selection on the same file, moved
// by the folders inserted above it, and tells the folder tree the open
// folder's state only when folders were added.
//
// Layout "xml/MainWnd/MainWndScanPathResult.xml": the tab box
// "file_path_show_tab" with the pages "file_path_icon_scan_result" and
// "file_path_list_scan_result" (no empty page). Notice 62 (wParam the size
// text, lParam the count text, both char16_t* valid during the call, empty
// when nothing is checked) is raised on the root after every change of the
// checks.
//
// UI thread only, except the query tasks, which only call DataThreadManager
// and post their answer.
#pragma once

#include <cstdint>
#include <memory>

#include "mainapp/results/tree_side_view.h"

inline constexpr int NOTIFY_SELECT_INFO_BY_PATH = 62;

class MainWndScanPathResult final : public TreeSideView<FilePathDCObserver> {
 public:
  explicit MainWndScanPathResult(zuruva::tinywin* binder);
  ~MainWndScanPathResult() override;

  // False when the container is null or the layout does not load.
  bool Init(zuruva::IBox* container);
  // Queries the folder `key` holds (volume word 0: nothing).
  void RequestData(const ScanItemComKey& key, bool full);
  // An answer: folder rows first (`folders` of them), then files.
  void OnDataArrived(UIItemList rows, int folders, bool full);
  void Reset();
  int FolderCount() const { return folder_count_; }

  void OpenItem(int row) override;
  void FilterManagerNotify() override;
  void ScanStateRefreshNotify(int state) override;
  void ViewRefreshNotify() override;
  void ContextInfoRefreshNotify(uintptr_t volume, uint32_t group, uintptr_t context, uint32_t category) override;
  void ScanResultDisplayModeRefreshNotify(int mode) override;
  void ThumbRefreshObserverNotify(int value) override;

 private:
  void ShowPage(int mode);
  void OnAnswer(UIItemList rows, int folders, bool full, uint64_t query);
  // The displayed rows of an answer by the filter (folders always kept),
  // and their checks from the store.
  void DisplayAndRestoreChecks(UIItemList rows);
  ScanItemComKey OpenNodeKey() const override;

  int folder_count_ = 0;  // folder rows at the head of the answer
  std::shared_ptr<MainWndScanPathResult*> alive_;
};

// Where the result page hosts the view: builds it into the page's
// "file_path_result" box and registers it with the process-wide filter,
// selection and state hubs (it must then live as long as the process).
std::unique_ptr<MainWndScanPathResult> HostScanPathResult(zuruva::tinywin* binder, zuruva::IBox* file_path_result);
