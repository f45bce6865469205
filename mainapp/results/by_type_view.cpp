#include "mainapp/results/by_type_view.h"

#include <utility>

#include "common/log_writer.h"
#include "common/text_utils.h"
#include "mainapp/foundation/file_type_catalogue.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/file_category_table.h"
#include "mainapp/scancore/filter_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/scan_state.h"
#include "platform/text/utf.h"
#include "zuruva/core/events.h"

namespace {

constexpr ResultTraceTexts kTraceTexts{
    u"User_Operation file type list selected %d",         u"User_Operation file type list operate item index %d",
    u"User_Operation file type icon selected %d",         u"User_Operation file type list focus with index %d",
    u"User_Operation file type icon focus with index %d", u"User_Operation file type list select with %d",
    u"User_Operation file type list unselect with %d",    u"User_Operation file type list doubleClick with %d",
};

constexpr char16_t kGiveUp[] = u"give up data because of go home click";

GlobalStateManager& States() { return GlobalStateManager::GetInstance(); }
FileTypeDCManager& Store() { return FileTypeDCManager::GetInstance(); }

// The hubs keep their observers for the life of the process, while the
// view goes with its window (a test makes one per case). So the hubs hold
// this link, registered once, which passes every notice on to the hosted
// view of the moment.
class TypeViewLink final : public FilterManagerObserver,
                           public FileTypeDCObserver,
                           public ScanSateRefreshObserver,
                           public ViewRefreshObserver,
                           public ContextInfoRefreshObserver,
                           public ScanResultDisplayModeRefreshObserver,
                           public ThumbRefreshObserver,
                           public SortSateRefreshObserver {
 public:
  static TypeViewLink& Get() {
    static TypeViewLink link;
    return link;
  }
  void Target(MainWndScanTypeResult* view) {
    if (view != nullptr && !registered_) {
      registered_ = true;
      GlobalStateManager& states = States();
      FilterManager::GetInstance().AddObserver(this);
      Store().AddObserver(this);
      states.AddScanStateObserver(this, false);
      states.AddViewRefreshObserver(this, false);
      states.AddContextInfoObserver(this, false);
      states.AddDisplayModeObserver(this, true);
      states.AddThumbObserver(this, true);
      states.AddSortStateObserver(this, true);
    }
    view_ = view;
  }
  MainWndScanTypeResult* view() const { return view_; }

  void FilterManagerNotify() override {
    Pass([](auto& v) { v.FilterManagerNotify(); });
  }
  void DCRefreshNotify() override {
    Pass([](auto& v) { v.DCRefreshNotify(); });
  }
  void DCNodeChangedNotify(const ScanItemComKey& key, int state) override {
    Pass([&](auto& v) { v.DCNodeChangedNotify(key, state); });
  }
  void DCNodeCheckNotify(const ScanItemComKey& key, int state) override {
    Pass([&](auto& v) { v.DCNodeCheckNotify(key, state); });
  }
  void DCAllCheckNotify(const ScanItemComKey& key, int state) override {
    Pass([&](auto& v) { v.DCAllCheckNotify(key, state); });
  }
  void ScanStateRefreshNotify(int state) override {
    Pass([&](auto& v) { v.ScanStateRefreshNotify(state); });
  }
  void ViewRefreshNotify() override {
    Pass([](auto& v) { v.ViewRefreshNotify(); });
  }
  void ContextInfoRefreshNotify(uintptr_t volume, uint32_t group, uintptr_t context, uint32_t category) override {
    Pass([&](auto& v) { v.ContextInfoRefreshNotify(volume, group, context, category); });
  }
  void ScanResultDisplayModeRefreshNotify(int mode) override {
    Pass([&](auto& v) { v.ScanResultDisplayModeRefreshNotify(mode); });
  }
  void ThumbRefreshObserverNotify(int value) override {
    Pass([&](auto& v) { v.ThumbRefreshObserverNotify(value); });
  }
  void SortStateRefreshNotify(int requery) override {
    Pass([&](auto& v) { v.SortStateRefreshNotify(requery); });
  }

 private:
  template <typename Call>
  void Pass(const Call& call) {
    if (view_ != nullptr)
      call(*view_);
  }

  MainWndScanTypeResult* view_ = nullptr;
  bool registered_ = false;
};

}  // namespace

MainWndScanTypeResult::MainWndScanTypeResult(zuruva::tinywin* binder)
    : TreeSideView(binder, kTraceTexts, zuruva::EVENT_CLICK, NOTIFY_SELECT_INFO,
                   u"User_Operation file type notify infos counts: %s, size: %s"),
      alive_(std::make_shared<MainWndScanTypeResult*>(this)) {}

MainWndScanTypeResult::~MainWndScanTypeResult() {
  if (TypeViewLink::Get().view() == this)
    TypeViewLink::Get().Target(nullptr);
}

bool MainWndScanTypeResult::Init(zuruva::IBox* container) {
  if (binder_ == nullptr || container == nullptr)
    return false;
  root_ = zuruva::LoadXml(u"xml/MainWnd/MainWndScanTypeResult.xml");
  if (root_ == nullptr)
    return false;
  container_ = container;
  container_->Add(root_);
  InitControls();
  BindOwnerEvents();
  return true;
}

void MainWndScanTypeResult::InitControls() {
  tab_ = root_->FindTabBox(u"file_type_show_tab");
  CreateDisplays(root_->FindBox(u"file_type_list_scan_result"), root_->FindBox(u"file_type_icon_scan_result"));
  ShowPage(States().GetScanResultDisplayMode());
}

void MainWndScanTypeResult::ShowPage(int mode) {
  if (tab_ == nullptr)
    return;
  if (AllRows().empty())
    tab_->SelectItem(u"no_scan_result");
  else if (mode == 0)
    tab_->SelectItem(u"file_type_list_scan_result");
  else if (mode == 1)
    tab_->SelectItem(u"file_type_icon_scan_result");
}

ScanItemComKey MainWndScanTypeResult::OpenNodeKey() const { return ScanItemComKey{0, 0, open_id_}; }

void MainWndScanTypeResult::RequestData(uint32_t id, bool full) {
  (void)full;  // every answer rebuilds the view
  if (id == 0)
    return;
  const std::u16string key = FileCategoryTable::GetInstance().GetTypeKey(id);
  const bool category = FileCategoryTable::GetInstance().IsTopCategoryKey(key);
  const uint64_t query = ++query_;
  const int sort = States().GetSortState();
  std::weak_ptr<MainWndScanTypeResult*> alive = alive_;
  ThreadPool::PostTaskFront(ThreadSlot::Data, [alive, key, category, id, query, sort] {
    DataThreadManager& data = DataThreadManager::GetInstance();
    UIItemList rows;
    if (category) {
      for (const std::u16string& extension : data.SelectExtensionsWhereTypeEqual(key)) {
        auto row = std::make_shared<UIItemInfo>();
        row->SetName(extension);
        row->kind = kItemKindExtension;
        rows.push_back(std::move(row));
      }
      // Sums and order where the model lives, before handing the rows over.
      data.SumExtensionSizesAndSort(rows, sort);
    } else {
      rows = data.SelectFilesWhereExtensionEqualAndSort(key, sort);
    }
    ThreadPool::PostTask(ThreadSlot::UI, [alive, rows = std::move(rows), id, query]() mutable {
      if (const auto view = alive.lock())
        (*view)->OnAnswer(std::move(rows), id, query);
    });
  });
}

void MainWndScanTypeResult::OnAnswer(UIItemList rows, uint32_t id, uint64_t query) {
  ++answers_seen_;
  if (States().IsGoHome()) {
    VQ_LOG(kLogTrace, kGiveUp);
    return;
  }
  if (query != query_)
    return;  // a later query's answer is on its way
  // The category tree (left bar) registers extensions as it meets them; the
  // view registers those it shows, so that their rows have keys before the
  // tree is there.
  FileCategoryTable& table = FileCategoryTable::GetInstance();
  for (const auto& row : rows) {
    if (row->kind != kItemKindExtension)
      continue;
    const std::u16string extension = row->Name();
    row->key = ScanItemComKey{0, 0, table.RegisterExtension(extension)};
    row->SetParentKey(ScanItemComKey{0, 0, table.GetTypeId(GetFileCategory(extension))});
  }
  ++answers_applied_;
  Rebuild(std::move(rows), id);
}

void MainWndScanTypeResult::Rebuild(UIItemList rows, uint32_t id) {
  Reset();
  open_id_ = id;
  all_rows_ = ShowFiltered(std::move(rows));
  if (!displayed_.empty())
    ShowItemDetail(*displayed_.front(), 0);
  // An extension's files are marked only when some file is checked: a list
  // of 100 000 of them is not read row by row for nothing.
  const bool marks = FileCategoryTable::IsCategoryId(id) || Store().GetCheckedFilesCount() != 0;
  for (size_t i = 0; marks && i < displayed_.size(); ++i) {
    const UIItemInfo& row = *displayed_[i];
    const int index = static_cast<int>(i);
    if (row.kind == kItemKindFile && Store().IsFileChecked(row.key))
      check_map_.Set(index, 1);
    else if (row.kind == kItemKindExtension)
      check_map_.Set(index, Store().GetNodeCheckState(row.key));
  }
  ShowPage(States().GetScanResultDisplayMode());
  const bool all = IsAllChecked();
  Store().NotifyNodeChanged(OpenNodeKey(), OpenNodeState(all));
  RefreshBoth(-1);
}

void MainWndScanTypeResult::Reset() {
  ResetOwner();
  all_rows_.clear();
  ClearKeyMap();
}

void MainWndScanTypeResult::OpenItem(int row) {
  if (!IsRow(row))
    return;
  const UIItemInfo& item = *displayed_[static_cast<size_t>(row)];
  if (item.kind != kItemKindFile) {
    States().SetContextType(FileCategoryTable::GetInstance().GetTypeId(item.Name()));
    return;
  }
  PreviewShownFiles(item);
}

void MainWndScanTypeResult::FilterManagerNotify() { RequestData(States().GetContextInfo().category, true); }

void MainWndScanTypeResult::ScanStateRefreshNotify(int state) {
  VQ_LOG(kLogTrace, u"%s", ScanStateName(state));
  if (state == ScanState_No)
    Reset();
}

void MainWndScanTypeResult::ViewRefreshNotify() { RequestData(States().GetContextInfo().category, true); }

void MainWndScanTypeResult::ContextInfoRefreshNotify(uintptr_t, uint32_t, uintptr_t, uint32_t category) {
  RequestData(category, true);
}

void MainWndScanTypeResult::ScanResultDisplayModeRefreshNotify(int mode) { ShowPage(mode); }

void MainWndScanTypeResult::ThumbRefreshObserverNotify(int) {
  VQ_LOG(kLogTrace, u"");
  RefreshThumbnails(States().GetScanResultDisplayMode());
}

std::unique_ptr<MainWndScanTypeResult> HostScanTypeResult(zuruva::tinywin* binder, zuruva::IBox* file_type_result) {
  auto view = std::make_unique<MainWndScanTypeResult>(binder);
  if (!view->Init(file_type_result))
    return nullptr;
  TypeViewLink::Get().Target(view.get());
  return view;
}
