// The by-type result view (MainWndScanTypeResult): the right-hand side of
// the scan page while the category tree is open. For an open category it
// lists the extensions found so far as folder rows with their summed sizes;
// for an open extension, its files. The user checks rows (the checks live in
// FileTypeDCManager, which the category tree shares), opens an extension
// row to go one level down, and opens a file to preview it with the rows
// around it.
//
// The view never reads the result model: each query is a task at the front
// of the DATA queue (so a click is served before the backlog of record
// inserts), and its answer comes back at the back of the UI queue. Every
// query has a number and only the latest one's answer is applied (the later
// query runs first at the front of DATA); an answer after going home is
// dropped ("give up data because of go home click"). Every answer rebuilds
// the rows from scratch; checks come back from the store.
//
// Layout "xml/MainWnd/MainWndScanTypeResult.xml": the tab box
// "file_type_show_tab" with the pages "no_scan_result" (the empty page),
// "file_type_icon_scan_result" and "file_type_list_scan_result". Notice 61
// (NOTIFY_SELECT_INFO: wParam the size text, lParam the count text, both
// char16_t* valid during the call, empty when nothing is checked) is raised
// on the root after every change of the checks.
//
// UI thread only, except the query tasks, which only call DataThreadManager
// and post their answer.
#pragma once

#include <cstdint>
#include <memory>

#include "mainapp/results/tree_side_view.h"

inline constexpr int NOTIFY_SELECT_INFO = 61;

class MainWndScanTypeResult final : public TreeSideView<FileTypeDCObserver> {
 public:
  explicit MainWndScanTypeResult(zuruva::tinywin* binder);
  ~MainWndScanTypeResult() override;

  // False when the container is null or the layout does not load.
  bool Init(zuruva::IBox* container);
  // Queries what the category or extension `id` holds (0: nothing).
  void RequestData(uint32_t id, bool full);
  void Reset();
  uint32_t OpenId() const { return open_id_; }

  void OpenItem(int row) override;
  void FilterManagerNotify() override;
  void ScanStateRefreshNotify(int state) override;
  void ViewRefreshNotify() override;
  void ContextInfoRefreshNotify(uintptr_t volume, uint32_t group, uintptr_t context, uint32_t category) override;
  void ScanResultDisplayModeRefreshNotify(int mode) override;
  void ThumbRefreshObserverNotify(int value) override;

 private:
  void InitControls();
  void ShowPage(int mode);
  // An answer on the UI thread: dropped after going home or when a later
  // query was made; else the rows replace the view's.
  void OnAnswer(UIItemList rows, uint32_t id, uint64_t query);
  void Rebuild(UIItemList rows, uint32_t id);
  ScanItemComKey OpenNodeKey() const override;

  uint32_t open_id_ = 0;  // the category or extension the rows belong to
  // Answers posted after the view is gone are dropped.
  std::shared_ptr<MainWndScanTypeResult*> alive_;
};

// Where the result page hosts the view: builds it into the page's
// "file_type_result" box and makes it the one the process-wide filter,
// selection and state hubs notify, until another is hosted or it goes.
std::unique_ptr<MainWndScanTypeResult> HostScanTypeResult(zuruva::tinywin* binder, zuruva::IBox* file_type_result);
