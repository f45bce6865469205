#include "mainapp/results/search_view.h"

#include <string>
#include <utility>
#include <vector>

#include "common/log_writer.h"
#include "common/text_utils.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/filter_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"
#include "zuruva/core/events.h"

namespace {

constexpr ResultTraceTexts kTraceTexts{
    u"Scan_Search_Op user select all from list with %d",
    u"Scan_Search_Op user click op btn with %d",
    u"Scan_Search_Op user select all from icon with %d",
    u"Scan_Search_Op user select %d list item",
    u"Scan_Search_Op user select %d icon item",
    u"Scan_Search_Op user select %d item",
    u"Scan_Search_Op user unselect %d item",
    u"Scan_Search_Op user double click %d item",
};

GlobalStateManager& States() { return GlobalStateManager::GetInstance(); }

const char16_t* OrNull(const std::u16string& text) { return text.empty() ? u"null" : text.c_str(); }

// The hubs keep their observers for the life of the process while a main
// window (and its view) may come and go: the hubs know this link, which
// passes their notices to the view of the moment.
class SearchLink final : public ScanResultDisplayModeRefreshObserver,
                         public FilterManagerObserver,
                         public ThumbRefreshObserver,
                         public SortSateRefreshObserver {
 public:
  void ScanResultDisplayModeRefreshNotify(int mode) override {
    if (view != nullptr)
      view->ScanResultDisplayModeRefreshNotify(mode);
  }
  void FilterManagerNotify() override {
    if (view != nullptr)
      view->FilterManagerNotify();
  }
  void ThumbRefreshObserverNotify(int value) override {
    if (view != nullptr)
      view->ThumbRefreshObserverNotify(value);
  }
  void SortStateRefreshNotify(int requery) override {
    if (view != nullptr)
      view->SortStateRefreshNotify(requery);
  }

  MainWndSearchResult* view = nullptr;
  bool registered = false;
};

SearchLink& Link() {
  static SearchLink link;
  return link;
}

}  // namespace

MainWndSearchResult::MainWndSearchResult(zuruva::tinywin* binder)
    : ResultListOwner(binder, kTraceTexts, zuruva::EVENT_CLICK), alive_(std::make_shared<MainWndSearchResult*>(this)) {}

MainWndSearchResult::~MainWndSearchResult() {
  if (Link().view == this)
    Link().view = nullptr;
}

bool MainWndSearchResult::Init(zuruva::IBox* container) {
  if (binder_ == nullptr || container == nullptr)
    return false;
  root_ = zuruva::LoadXml(u"xml/MainWnd/MainWndSearchResult.xml");
  if (root_ == nullptr)
    return false;
  container_ = container;
  container_->Add(root_);
  tab_ = root_->FindTabBox(u"search_result_tab");
  CreateDisplays(root_->FindBox(u"list_search_result"), root_->FindBox(u"icon_search_result"));
  BindOwnerEvents();
  return true;
}

std::u16string MainWndSearchResult::Page() const {
  if (tab_ == nullptr)
    return u"";
  zuruva::IControl* page = tab_->GetItemAt(tab_->GetCurSel());
  return page != nullptr ? std::u16string(page->GetName()) : u"";
}

void MainWndSearchResult::SetSearchKey(const std::u16string& key, bool force) {
  VQ_LOG(kLogTrace, u"Scan_Search SetSearchKey key is %s, force is %d, m_highlight is %s", key, force ? 1 : 0,
         OrNull(highlight_));
  if (!force && vq::text::equals_ignore_case(highlight_, key)) {
    SendHitCount();
    return;
  }
  ClearAllItems();
  highlight_ = key;
  VQ_LOG(kLogTrace, u"Scan_Search SetSearchKey insert search task to data thread with key is %s", key);
  if (tab_ != nullptr)
    tab_->SelectItem(u"searching_result");
  std::weak_ptr<MainWndSearchResult*> alive = alive_;
  // The sort state is the UI thread's: read here, not on DATA.
  const int sort = GlobalStateManager::GetInstance().GetSortState();
  const uint64_t query = ++query_;
  ThreadPool::PostTaskFront(ThreadSlot::Data, [alive, key, sort, query] {
    UIItemList hits = DataThreadManager::GetInstance().SearchFiles(key, sort);
    VQ_LOG(kLogTrace, u"Scan_Search SetSearchKey post search result to ui thread with key is %s, counts is %d", key,
           static_cast<int>(hits.size()));
    ThreadPool::PostTask(ThreadSlot::UI, [alive, key, query, hits = std::move(hits)]() mutable {
      if (const auto view = alive.lock())
        (*view)->OnAnswer(key, query, std::move(hits));
    });
  });
}

void MainWndSearchResult::OnAnswer(const std::u16string& key, uint64_t query, UIItemList hits) {
  ++answers_seen_;
  if (States().IsGoHome()) {
    VQ_LOG(kLogTrace, u"give up data because of go home click");
    return;
  }
  // Exact: an answer for "Report" is not one for "REPORT".
  if (key != highlight_) {
    VQ_LOG(kLogTrace, u"Scan_Search callbackUpdateSearchResult highlight[%s, %s] diff, give up data", highlight_, key);
    return;
  }
  // A search run again for the same key (a filter or sort change) leaves
  // the earlier answer on its way: only the latest one is shown.
  if (query != query_)
    return;
  const FilterManager& filters = FilterManager::GetInstance();
  displayed_.reserve(hits.size());
  for (auto& hit : hits) {
    if (filters.IsMatch(hit->key.context))
      displayed_.push_back(std::move(hit));
  }
  TryRefreshVirtual();
  SendHitCount();
}

void MainWndSearchResult::SendHitCount() {
  if (root_ != nullptr)
    root_->SendNotify(kNotifySearchHits, 0, static_cast<vq::win::LParam>(displayed_.size()));
}

void MainWndSearchResult::ClearAllItems() {
  VQ_LOG(kLogTrace, u"Scan_Search clearAllSearchResultItems");
  ResetOwner();
  plain_look_ = 1;  // nothing checked: the plain box
  SetCheckAllStates(false);
  NotifySelectInfo();
}

void MainWndSearchResult::ResetSearchResult() {
  VQ_LOG(kLogTrace, u"Scan_Search ResetSearchResul");
  ClearAllItems();
  highlight_.clear();
  ++query_;  // what is still on its way belongs to no search
}

void MainWndSearchResult::TryRefreshVirtual() {
  VQ_LOG(kLogTrace, u"Scan_Search tryRefreshVirtual");
  if (displayed_.empty()) {
    if (tab_ != nullptr)
      tab_->SelectItem(u"no_search_result");
    return;
  }
  ShowItemDetail(*displayed_.front(), 0);
  UpdateDisplayMode(States().GetScanResultDisplayMode());
}

void MainWndSearchResult::UpdateDisplayMode(int mode) {
  VQ_LOG(kLogTrace, u"Scan_Search updateDispalyMode with displayMode is %d", mode);
  if (tab_ == nullptr)
    return;
  if (displayed_.empty()) {
    tab_->SelectItem(u"no_search_result");
  } else if (mode == 0) {
    tab_->SelectItem(u"list_search_result");
    if (list_ != nullptr)
      list_->Refresh(-1);
  } else if (mode == 1) {
    tab_->SelectItem(u"icon_search_result");
    if (tiles_ != nullptr)
      tiles_->Refresh(-1);
  }
}

void MainWndSearchResult::ShowItemDetail(const UIItemInfo& item, int row) {
  if (!list_display_)
    return;
  list_selection_ = row;
  list_display_->ShowItemDetail(item, row);
}

void MainWndSearchResult::SetItemChecked(int row, bool checked) {
  VQ_LOG(kLogTrace, u"Scan_Search searchItemSelected with index is %d, selected is %d", row, checked ? 1 : 0);
  if (checked)
    check_map_[row] = 1;
  else
    check_map_.erase(row);
  const size_t hits = displayed_.size();
  const size_t count = check_map_.size();
  const bool all = count == hits && count != 0;
  plain_look_ = count == hits || count == 0 ? 1 : 0;
  VQ_LOG(kLogTrace, u"Scan_Search updateAllSelectedStyleTheme allSelected is %d, selected is %d", int{plain_look_},
         all ? 1 : 0);
  SetCheckAllStates(all);
  // The owner reports the select info after this.
}

void MainWndSearchResult::SetAllChecked(bool checked) {
  VQ_LOG(kLogTrace, u"Scan_Search allSearchItemSelected with selected is %d", checked ? 1 : 0);
  plain_look_ = 1;
  SetCheckAllStates(checked);
  check_map_.clear();
  if (checked) {
    for (size_t i = 0; i < displayed_.size(); ++i)
      check_map_.emplace_hint(check_map_.end(), static_cast<int>(i), 1);
  }
  TryRefreshVirtual();
  NotifySelectInfo();
}

void MainWndSearchResult::NotifySelectInfo() {
  VQ_LOG(kLogTrace, u"Scan_Search notifySelectInfos");
  checked_size_ = 0;
  for (const auto& [row, state] : check_map_) {
    if (IsRow(row))
      checked_size_ += displayed_[static_cast<size_t>(row)]->size;
  }
  if (root_ == nullptr)
    return;
  const std::u16string size_text = FormatFileSize(checked_size_);
  const std::u16string count_text = vq::text::wformat(u"%d", static_cast<int>(check_map_.size()));
  VQ_LOG(kLogTrace, u"Scan_Search notifySelectInfos search result with fileSize is %s, fileCounts is %s", size_text,
         count_text);
  root_->SendNotify(kNotifySearchSelectInfo, reinterpret_cast<vq::win::WParam>(size_text.c_str()),
                    reinterpret_cast<vq::win::LParam>(count_text.c_str()));
}

UIItemList MainWndSearchResult::GetCheckedItems() const {
  UIItemList items;
  for (const auto& [row, state] : check_map_) {
    // Copies: the recovery refreshes what it gets on the DATA thread.
    if (IsRow(row))
      items.push_back(std::make_shared<UIItemInfo>(*displayed_[static_cast<size_t>(row)]));
  }
  return items;
}

void MainWndSearchResult::OpenItem(int row) {
  if (!IsRow(row) || displayed_[static_cast<size_t>(row)]->kind != kItemKindFile)
    return;
  std::vector<DataThreadManager::PreviewPair> pairs;
  int active = 0;
  for (size_t i = 0; i < displayed_.size(); ++i) {
    const UIItemInfo& hit = *displayed_[i];
    if (hit.kind != kItemKindFile)
      continue;
    // Hits are files; should one not be, the clicked one stays active.
    if (static_cast<int>(i) == row)
      active = static_cast<int>(pairs.size());
    pairs.emplace_back(States().GetOpenCtxVolume(hit.key.volume), hit.key.context);
  }
  VQ_LOG(kLogTrace, u"Scan_Search searchItemDoubleClicked insert preview task to data thread");
  ThreadPool::PostTaskFront(ThreadSlot::Data, [pairs = std::move(pairs), active] {
    DataThreadManager::GetInstance().PreviewFiles(pairs, active);
  });
}

void MainWndSearchResult::ScanResultDisplayModeRefreshNotify(int mode) { UpdateDisplayMode(mode); }

void MainWndSearchResult::FilterManagerNotify() { SetSearchKey(highlight_, true); }

void MainWndSearchResult::SortStateRefreshNotify(int requery) {
  if (States().GetScanResultDisplayMode() != 0)
    return;
  if (requery != 0)
    SetSearchKey(highlight_, true);
  if (list_display_)
    list_display_->SyncSortButtons();
}

void MainWndSearchResult::ThumbRefreshObserverNotify(int) {
  VQ_LOG(kLogTrace, u"");
  RefreshThumbnails(States().GetScanResultDisplayMode());
}

std::unique_ptr<MainWndSearchResult> HostSearchResult(zuruva::tinywin* binder, zuruva::IBox* container) {
  auto view = std::make_unique<MainWndSearchResult>(binder);
  if (!view->Init(container))
    return nullptr;
  SearchLink& link = Link();
  link.view = view.get();
  if (!link.registered) {
    link.registered = true;
    GlobalStateManager& states = States();
    states.AddThumbObserver(&link, false);
    states.AddSortStateObserver(&link, false);
    FilterManager::GetInstance().AddObserver(&link);
    states.AddDisplayModeObserver(&link, false);
  }
  return view;
}
