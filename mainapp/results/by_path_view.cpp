#include "mainapp/results/by_path_view.h"

#include <utility>

#include "common/log_writer.h"
#include "common/text_utils.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/filter_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/scan_state.h"
#include "platform/text/utf.h"
#include "zuruva/core/events.h"

namespace {

constexpr ResultTraceTexts kTraceTexts{
    u"User_Operation file path list selected %d",         u"User_Operation file path list operate item index %d",
    u"User_Operation file path icon selected %d",         u"User_Operation file path list focus with index %d",
    u"User_Operation file path icon focus with index %d", u"User_Operation file path list select with %d",
    u"User_Operation file path list unselect with %d",    u"User_Operation file path list doubleClick with %d",
};

constexpr char16_t kGiveUp[] = u"go home click, so data give up";

GlobalStateManager& States() { return GlobalStateManager::GetInstance(); }
FilePathDCManager& Store() { return FilePathDCManager::GetInstance(); }

}  // namespace

MainWndScanPathResult::MainWndScanPathResult(zuruva::tinywin* binder)
    : TreeSideView(binder, kTraceTexts, zuruva::EVENT_BUTTONUP, NOTIFY_SELECT_INFO_BY_PATH,
                   u"User_Operation file path notify infos counts: %s, size: %s"),
      alive_(std::make_shared<MainWndScanPathResult*>(this)) {}

MainWndScanPathResult::~MainWndScanPathResult() = default;

bool MainWndScanPathResult::Init(zuruva::IBox* container) {
  if (binder_ == nullptr || container == nullptr)
    return false;
  root_ = zuruva::LoadXml(u"xml/MainWnd/MainWndScanPathResult.xml");
  if (root_ == nullptr)
    return false;
  container_ = container;
  container_->Add(root_);
  tab_ = root_->FindTabBox(u"file_path_show_tab");
  CreateDisplays(root_->FindBox(u"file_path_list_scan_result"), root_->FindBox(u"file_path_icon_scan_result"));
  ShowPage(States().GetScanResultDisplayMode());
  BindOwnerEvents();
  return true;
}

void MainWndScanPathResult::ShowPage(int mode) {
  if (tab_ == nullptr)
    return;
  if (mode == 0)
    tab_->SelectItem(u"file_path_list_scan_result");
  else if (mode == 1)
    tab_->SelectItem(u"file_path_icon_scan_result");
}

ScanItemComKey MainWndScanPathResult::OpenNodeKey() const { return States().GetContextInfo().folder; }

void MainWndScanPathResult::RequestData(const ScanItemComKey& key, bool full) {
  if (key.volume == 0)
    return;
  const uint64_t query = ++query_;
  const int sort = States().GetSortState();
  std::weak_ptr<MainWndScanPathResult*> alive = alive_;
  ThreadPool::PostTaskFront(ThreadSlot::Data, [alive, key, full, query, sort] {
    DataThreadManager& data = DataThreadManager::GetInstance();
    UIItemList files = data.SelectFilesWhereFolderEqualAndSort(key, sort);
    UIItemList rows = data.SelectFoldersWhereFolderEqualAndSort(key, sort);
    const int folders = static_cast<int>(rows.size());
    rows.insert(rows.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
    ThreadPool::PostTask(ThreadSlot::UI, [alive, rows = std::move(rows), folders, full, query]() mutable {
      if (const auto view = alive.lock())
        (*view)->OnAnswer(std::move(rows), folders, full, query);
    });
  });
}

void MainWndScanPathResult::OnAnswer(UIItemList rows, int folders, bool full, uint64_t query) {
  ++answers_seen_;
  if (States().IsGoHome()) {
    VQ_LOG(kLogTrace, kGiveUp);
    return;
  }
  if (query != query_)
    return;  // a later query's answer is on its way
  ++answers_applied_;
  OnDataArrived(std::move(rows), folders, full);
}

void MainWndScanPathResult::DisplayAndRestoreChecks(UIItemList rows) {
  all_rows_ = ShowFiltered(std::move(rows));
  for (size_t i = 0; i < displayed_.size(); ++i) {
    const UIItemInfo& row = *displayed_[i];
    const int index = static_cast<int>(i);
    const int state =
        row.kind == kItemKindFile ? (Store().IsFileChecked(row.key) ? 1 : 0) : Store().GetNodeCheckState(row.key);
    check_map_.Set(index, state);
  }
}

void MainWndScanPathResult::OnDataArrived(UIItemList rows, int folders, bool full) {
  if (full) {
    Reset();
    folder_count_ = folders;
    DisplayAndRestoreChecks(std::move(rows));
    if (!displayed_.empty())
      ShowItemDetail(*displayed_.front(), 0);
    IsAllChecked();
    RefreshBoth(-1);
    return;
  }
  check_map_.clear();
  ClearKeyMap();
  // New folders come in above the files: a selected file keeps its row.
  const int delta = folders - folder_count_;
  if (list_selection_ >= folder_count_)
    list_selection_ += delta;
  folder_count_ = folders;
  DisplayAndRestoreChecks(std::move(rows));
  if (IsRow(list_selection_))
    ShowItemDetail(*displayed_[static_cast<size_t>(list_selection_)], list_selection_);
  const bool all = IsAllChecked();
  if (delta != 0)
    Store().NotifyNodeChanged(OpenNodeKey(), OpenNodeState(all));
  RefreshBoth(-1);
}

void MainWndScanPathResult::Reset() {
  ResetOwner();
  all_rows_.clear();
  folder_count_ = 0;
  ClearKeyMap();
}

void MainWndScanPathResult::OpenItem(int row) {
  if (!IsRow(row))
    return;
  const UIItemInfo& item = *displayed_[static_cast<size_t>(row)];
  if (item.kind != kItemKindFile) {
    States().SetContextFolder(item.key.volume, item.key.group, item.key.context);
    return;
  }
  PreviewShownFiles(item);
}

void MainWndScanPathResult::FilterManagerNotify() { RequestData(OpenNodeKey(), true); }

void MainWndScanPathResult::ScanStateRefreshNotify(int state) {
  WriteLog(kLogTrace, u"MainWndScanPathResult::ScanStateRefreshNotify", __LINE__, u"%s", ScanStateName(state));
  if (state == ScanState_No)
    Reset();
}

void MainWndScanPathResult::ViewRefreshNotify() { RequestData(OpenNodeKey(), false); }

void MainWndScanPathResult::ContextInfoRefreshNotify(uintptr_t volume, uint32_t group, uintptr_t context, uint32_t) {
  RequestData(ScanItemComKey{volume, group, context}, true);
}

void MainWndScanPathResult::ScanResultDisplayModeRefreshNotify(int mode) { ShowPage(mode); }

void MainWndScanPathResult::ThumbRefreshObserverNotify(int) {
  WriteLog(kLogTrace, u"MainWndScanPathResult::ThumbRefreshObserverNotify", __LINE__, u"");
  RefreshThumbnails(States().GetScanResultDisplayMode());
}

std::unique_ptr<MainWndScanPathResult> HostScanPathResult(zuruva::tinywin* binder, zuruva::IBox* file_path_result) {
  auto view = std::make_unique<MainWndScanPathResult>(binder);
  if (!view->Init(file_path_result))
    return nullptr;
  GlobalStateManager& states = States();
  FilterManager::GetInstance().AddObserver(view.get());
  Store().AddObserver(view.get());
  states.AddScanStateObserver(view.get(), false);
  states.AddViewRefreshObserver(view.get(), false);
  states.AddContextInfoObserver(view.get(), false);
  states.AddDisplayModeObserver(view.get(), true);
  states.AddThumbObserver(view.get(), true);
  states.AddSortStateObserver(view.get(), true);
  return view;
}
