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
#include <string>
#include <unordered_map>

#include "mainapp/results/result_list_owner.h"
#include "mainapp/scancore/file_key_hash.h"
#include "mainapp/scancore/selection_store.h"
#include "mainapp/scancore/state_observers.h"

inline constexpr int NOTIFY_SELECT_INFO = 61;

class MainWndScanTypeResult final : public ResultListOwner,
                                    public FilterManagerObserver,
                                    public ScanSateRefreshObserver,
                                    public ViewRefreshObserver,
                                    public ContextInfoRefreshObserver,
                                    public ScanResultDisplayModeRefreshObserver,
                                    public FileTypeDCObserver,
                                    public ThumbRefreshObserver,
                                    public SortSateRefreshObserver {
 public:
  explicit MainWndScanTypeResult(zuruva::tinywin* binder);
  ~MainWndScanTypeResult() override;

  // False when the container is null or the layout does not load.
  bool Init(zuruva::IBox* container);
  zuruva::IBox* GetRoot() const { return root_; }
  // The checked files of the by-type side, as key-only rows.
  UIItemList GetCheckedItems() const;
  // Queries what the category or extension `id` holds (0: nothing).
  void RequestData(uint32_t id, bool full);
  void Reset();
  // Answers that came back, and those applied (tests wait on them).
  int AnswersSeen() const { return answers_seen_; }
  int AnswersApplied() const { return answers_applied_; }
  uint32_t OpenId() const { return open_id_; }
  // The rows of the applied answer, shown or not.
  const UIItemList& AllRows() const { return all_rows_.empty() ? displayed_ : all_rows_; }
  zuruva::ITabBox* Pages() const { return tab_; }

  // ResultListOwner.
  void OpenItem(int row) override;
  void SetAllChecked(bool checked) override;
  void SetItemChecked(int row, bool checked) override;
  void ShowItemDetail(const UIItemInfo& item, int row) override;
  void NotifySelectInfo() override;

  void FilterManagerNotify() override;
  void ScanStateRefreshNotify(int state) override;
  void ViewRefreshNotify() override;
  void ContextInfoRefreshNotify(uintptr_t volume, uint32_t group, uintptr_t context, uint32_t category) override;
  void ScanResultDisplayModeRefreshNotify(int mode) override;
  void DCRefreshNotify() override { NotifySelectInfo(); }
  void DCNodeChangedNotify(const ScanItemComKey&, int) override {}
  void DCNodeCheckNotify(const ScanItemComKey& key, int state) override;
  void DCAllCheckNotify(const ScanItemComKey& key, int state) override;
  void ThumbRefreshObserverNotify(int value) override;
  void SortStateRefreshNotify(int requery) override;

 private:
  void InitControls();
  void ShowPage(int mode);
  // An answer on the UI thread: dropped after going home or when a later
  // query was made; else the rows replace the view's.
  void OnAnswer(UIItemList rows, uint32_t id, uint64_t query);
  void Rebuild(UIItemList rows, uint32_t id);
  ScanItemComKey OpenNodeKey() const;

  zuruva::IBox* root_ = nullptr;
  zuruva::IBox* container_ = nullptr;
  zuruva::ITabBox* tab_ = nullptr;
  UIItemList all_rows_;   // kept only while a filter is on
  uint32_t open_id_ = 0;  // the category or extension the rows belong to
  uint64_t query_ = 0;    // the latest query's number
  int answers_seen_ = 0;
  int answers_applied_ = 0;
  // Answers posted after the view is gone are dropped.
  std::shared_ptr<MainWndScanTypeResult*> alive_;
};

// Where the result page hosts the view: builds it into the page's
// "file_type_result" box and makes it the one the process-wide filter,
// selection and state hubs notify, until another is hosted or it goes.
std::unique_ptr<MainWndScanTypeResult> HostScanTypeResult(zuruva::tinywin* binder, zuruva::IBox* file_type_result);
