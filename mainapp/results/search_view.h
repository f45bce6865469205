// The search results (MainWndSearchResult): the files of the current scan
// whose names hold a text, in the same list and icon displays as the other
// result views, the text marked in every name, checkable, previewable and
// recoverable. The main window makes the view on the first search, in its
// box "search_show_container", and reuses it for every later one.
//
// A search is one task at the front of the DATA queue (so it does not wait
// behind queued scan records); its answer comes back on the UI queue with
// the key it searched for and its number. An answer whose key is not
// exactly the view's, or that a later search of the same key (a filter or
// sort change) overtook, or that arrives after going home is dropped.
// A key equal to the shown one, letter case aside, only sends the count
// again; a filter change, and a sort change in the list, search again.
//
// The checked rows are a set of hit indices (there is no partly checked
// hit). Notices raised on the root: 59 with lParam the number of hits, and
// 60 with wParam the size text and lParam the count text (char16_t*, valid
// during the call; both always filled, "0" when nothing is checked).
//
// Layout "xml/MainWnd/MainWndSearchResult.xml": the tab box
// "search_result_tab" with the pages "no_search_result",
// "searching_result", "icon_search_result" and "list_search_result".
//
// UI thread only, except the search and preview tasks, which only call
// DataThreadManager and post their answer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mainapp/results/result_list_owner.h"
#include "mainapp/scancore/state_observers.h"

inline constexpr int kNotifySearchHits = 59;
inline constexpr int kNotifySearchSelectInfo = 60;

class MainWndSearchResult final : public ResultListOwner,
                                  public ScanResultDisplayModeRefreshObserver,
                                  public FilterManagerObserver,
                                  public ThumbRefreshObserver,
                                  public SortSateRefreshObserver {
 public:
  explicit MainWndSearchResult(zuruva::tinywin* binder);
  ~MainWndSearchResult() override;

  // False when the container is null or the layout does not load.
  bool Init(zuruva::IBox* container);
  zuruva::IBox* GetRootControl() const { return root_; }
  void SetSearchKey(const std::u16string& key, bool force);
  // Empties the view and forgets the key.
  void ResetSearchResult();
  // The checked hits in row order, and their total size.
  UIItemList GetCheckedItems() const;
  uint64_t GetCheckedSize() const { return checked_size_; }

  const std::u16string& Highlight() const { return highlight_; }
  // The page shown, "" without the tab box.
  std::u16string Page() const;
  // Answers that came back (tests wait on them).
  int AnswersSeen() const { return answers_seen_; }

  // ResultListOwner.
  void OpenItem(int row) override;
  void SetAllChecked(bool checked) override;
  void SetItemChecked(int row, bool checked) override;
  void ShowItemDetail(const UIItemInfo& item, int row) override;
  void NotifySelectInfo() override;

  void ScanResultDisplayModeRefreshNotify(int mode) override;
  void FilterManagerNotify() override;
  void ThumbRefreshObserverNotify(int value) override;
  void SortStateRefreshNotify(int requery) override;

 private:
  void ClearAllItems();
  void OnAnswer(const std::u16string& key, uint64_t query, UIItemList hits);
  void TryRefreshVirtual();
  void UpdateDisplayMode(int mode);
  void SendHitCount();

  zuruva::IBox* root_ = nullptr;
  zuruva::IBox* container_ = nullptr;
  zuruva::ITabBox* tab_ = nullptr;
  uint64_t checked_size_ = 0;
  uint64_t query_ = 0;  // the latest search's number
  int answers_seen_ = 0;
  // Answers posted after the view is gone are dropped.
  std::shared_ptr<MainWndSearchResult*> alive_;
};

// Where the main window hosts the view: builds it into `container` and
// registers it with the thumbnail, sort, filter and display-mode hubs (it
// must then live as long as the process). Null when it cannot be built.
std::unique_ptr<MainWndSearchResult> HostSearchResult(zuruva::tinywin* binder, zuruva::IBox* container);
