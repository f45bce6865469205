#include "mainapp/results/tree_side_view.h"

#include <memory>
#include <utility>
#include <vector>

#include "mainapp/foundation/thread_pool.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/global_state_manager.h"

template <typename Observer>
TreeSideView<Observer>::TreeSideView(zuruva::tinywin* binder, const ResultTraceTexts& texts, int tile_open_event,
                                     int select_notice, const char16_t* select_trace)
    : ResultListOwner(binder, texts, tile_open_event), select_notice_(select_notice), select_trace_(select_trace) {}

template <typename Observer>
UIItemList TreeSideView<Observer>::GetCheckedItems() const {
  UIItemList items;
  for (const ScanItemComKey& key : CheckStore::GetInstance().GetCheckedFiles()) {
    auto item = std::make_shared<UIItemInfo>();
    item->key = key;
    items.push_back(std::move(item));
  }
  return items;
}

template <typename Observer>
void TreeSideView<Observer>::SetAllChecked(bool checked) {
  CheckStore& store = CheckStore::GetInstance();
  // Nothing checked shows the plain box, not the partial one.
  plain_look_ = 1;
  SetCheckAllStates(checked);
  check_map_.clear();
  if (checked) {
    CheckEveryRow();
    store.ReserveCheckedFiles(store.GetCheckedFilesCount() + displayed_.size());
  }
  // What is shown is marked here too, so that the store is right even
  // before the tree holds the open node.
  for (const auto& row : displayed_) {
    if (row->kind == kItemKindFile)
      store.SetFileChecked(row->key, checked);
    else
      store.SetNodeCheckState(row->key, checked ? 1 : 0);
  }
  RefreshBoth(-1);
  // The tree applies the open node's state to everything below it.
  store.NotifyNodeChanged(OpenNodeKey(), checked ? 1 : 0);
  NotifySelectInfo();
}

template <typename Observer>
void TreeSideView<Observer>::SetItemChecked(int row, bool checked) {
  if (checked)
    check_map_[row] = 1;
  else
    check_map_.erase(row);
  RefreshBoth(row);
  const bool all = IsAllChecked();
  if (!IsRow(row))
    return;
  CheckStore& store = CheckStore::GetInstance();
  const UIItemInfo& item = *displayed_[static_cast<size_t>(row)];
  if (item.kind != kItemKindFile) {
    store.SetNodeCheckState(item.key, checked ? 1 : 0);
    store.NotifyNodeChanged(item.key, checked ? 1 : 0);
    return;
  }
  store.SetFileChecked(item.key, checked);
  store.NotifyNodeChanged(OpenNodeKey(), OpenNodeState(all));
}

template <typename Observer>
void TreeSideView<Observer>::ShowItemDetail(const UIItemInfo& item, int row) {
  list_selection_ = row;
  if (list_display_)
    list_display_->ShowItemDetail(item, row);
}

template <typename Observer>
void TreeSideView<Observer>::NotifySelectInfo() {
  CheckStore& store = CheckStore::GetInstance();
  const size_t count = store.GetCheckedFilesCount();
  SendSelectInfo(root_, select_notice_, count, count > 0 ? store.GetCheckedFilesSize() : 0, select_trace_);
}

template <typename Observer>
void TreeSideView<Observer>::SortStateRefreshNotify(int requery) {
  SyncSort(GlobalStateManager::GetInstance().GetScanResultDisplayMode(), requery);
}

template <typename Observer>
void TreeSideView<Observer>::PreviewShownFiles(const UIItemInfo& item) const {
  GlobalStateManager& states = GlobalStateManager::GetInstance();
  std::vector<DataThreadManager::PreviewPair> pairs;
  int active = 0;
  for (const auto& shown : displayed_) {
    if (shown->kind != kItemKindFile)
      continue;
    if (shown->key == item.key)
      active = static_cast<int>(pairs.size());
    pairs.emplace_back(states.GetOpenCtxVolume(shown->key.volume), shown->key.context);
  }
  ThreadPool::PostTaskFront(ThreadSlot::Data, [pairs = std::move(pairs), active] {
    DataThreadManager::GetInstance().PreviewFiles(pairs, active);
  });
}

template class TreeSideView<FileTypeDCObserver>;
template class TreeSideView<FilePathDCObserver>;
