// What the two views beside a tree (by type, by path) have in common: the
// checks kept in the tree's store (DCManager<Observer>, which the tree
// shares), the select-all and row checks with the notice to the tree, the
// selection notice on the root, previewing the shown files, and the hubs'
// notices both answer alike. A view supplies the key of the node it shows
// (the tree applies a select-all below it), what opening a row means and
// its layout.
//
// UI thread only, like ResultListOwner.
#pragma once

#include <cstdint>

#include "mainapp/results/result_list_owner.h"
#include "mainapp/scancore/selection_store.h"
#include "mainapp/scancore/state_observers.h"

template <typename Observer>
class TreeSideView : public ResultListOwner,
                     public FilterManagerObserver,
                     public ScanSateRefreshObserver,
                     public ViewRefreshObserver,
                     public ContextInfoRefreshObserver,
                     public ScanResultDisplayModeRefreshObserver,
                     public Observer,
                     public ThumbRefreshObserver,
                     public SortSateRefreshObserver {
 public:
  // `select_notice` goes to the root with the checked files' size and count
  // after the trace line `select_trace`.
  TreeSideView(zuruva::tinywin* binder, const ResultTraceTexts& texts, int tile_open_event, int select_notice,
               const char16_t* select_trace);

  zuruva::IBox* GetRoot() const { return root_; }
  zuruva::ITabBox* Pages() const { return tab_; }
  // The checked files of this side, as key-only rows.
  UIItemList GetCheckedItems() const;
  // Answers that came back, and those applied (tests wait on them).
  int AnswersSeen() const { return answers_seen_; }
  int AnswersApplied() const { return answers_applied_; }
  // The rows of the applied answer, shown or not.
  const UIItemList& AllRows() const { return all_rows_.empty() ? displayed_ : all_rows_; }

  // ResultListOwner.
  void SetAllChecked(bool checked) override;
  void SetItemChecked(int row, bool checked) override;
  void ShowItemDetail(const UIItemInfo& item, int row) override;
  void NotifySelectInfo() override;

  void DCRefreshNotify() override { NotifySelectInfo(); }
  void DCNodeChangedNotify(const ScanItemComKey&, int) override {}
  void DCNodeCheckNotify(const ScanItemComKey& key, int state) override { ApplyRowNotice(key, state); }
  void DCAllCheckNotify(const ScanItemComKey&, int state) override { ApplyAllNotice(state); }
  void SortStateRefreshNotify(int requery) override;

 protected:
  using CheckStore = DCManager<Observer>;

  // The node whose rows are shown.
  virtual ScanItemComKey OpenNodeKey() const = 0;
  // The shown files to the previewer, `item` the active one; other rows are
  // never passed.
  void PreviewShownFiles(const UIItemInfo& item) const;
  // The open node's state for the tree after a change of the rows' checks:
  // 1 all checked, 0 none, 2 some.
  int OpenNodeState(bool all) const { return all ? 1 : (plain_look_ != 0 ? 0 : 2); }

  zuruva::IBox* root_ = nullptr;
  zuruva::IBox* container_ = nullptr;
  zuruva::ITabBox* tab_ = nullptr;
  UIItemList all_rows_;  // kept only while a filter is on
  uint64_t query_ = 0;   // the latest query's number
  int answers_seen_ = 0;
  int answers_applied_ = 0;

 private:
  int select_notice_;
  const char16_t* select_trace_;
};

extern template class TreeSideView<FileTypeDCObserver>;
extern template class TreeSideView<FilePathDCObserver>;
