#include "mainapp/windows/left_bar.h"

#include <algorithm>
#include <unordered_map>

#include "common/log_writer.h"
#include "mainapp/foundation/file_type_catalogue.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/file_category_table.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/scan_state.h"
#include "mainapp/windows/tree_views.h"
#include "zuruva/core/events.h"

namespace {

constexpr char16_t kGiveUp[] = u"give up data because of go home click";

GlobalStateManager& States() { return GlobalStateManager::GetInstance(); }

}  // namespace

MainWndLeftBar::MainWndLeftBar() : alive_(std::make_shared<MainWndLeftBar*>(this)) {}

MainWndLeftBar::~MainWndLeftBar() {
  // The views outlive the window and its lists.
  if (path_tree_)
    path_tree_->Init(nullptr, nullptr);
  if (type_tree_)
    type_tree_->Init(nullptr, nullptr);
}

bool MainWndLeftBar::Init(zuruva::tinywin* wnd, zuruva::IBox* container) {
  if (wnd == nullptr || container == nullptr)
    return false;
  root_ = zuruva::LoadXml(u"xml/MainWnd/MainWndLeftBar.xml");
  if (root_ == nullptr)
    return false;
  wnd_ = wnd;
  container_ = container;
  container_->Add(root_);
  FindControls();
  if (btn_type_ != nullptr)
    wnd_->BindControl(btn_type_, zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { SwitchTab(0); });
  if (btn_path_ != nullptr)
    wnd_->BindControl(btn_path_, zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { SwitchTab(1); });
  return true;
}

void MainWndLeftBar::FindControls() {
  tab_ = root_->FindTabBox(u"tab_item_type_leftbar");
  btn_path_ = root_->FindButton(u"btn_file_path_leftbar");
  btn_type_ = root_->FindButton(u"btn_file_type_leftbar");
  path_list_ = dynamic_cast<zuruva::IVirtualListBox*>(root_->FindControl(u"file_path_leftbar"));
  type_list_ = dynamic_cast<zuruva::IVirtualListBox*>(root_->FindControl(u"file_type_leftbar"));
  path_tree_ = VirtualPathTreeView::GetShared();
  path_tree_->Init(wnd_, path_list_);
  type_tree_ = VirtualTypeTreeView::GetShared();
  type_tree_->Init(wnd_, type_list_);
}

void MainWndLeftBar::SelectTabPage(const char16_t* page) {
  if (tab_ != nullptr)
    tab_->SelectItem(page);
}

void MainWndLeftBar::SwitchTab(int index) {
  if (index != States().GetScanResultShowType())
    States().ResetSortState();
  States().SetScanResultShowType(index);
  if (btn_path_ == nullptr || btn_type_ == nullptr || (index != 0 && index != 1))
    return;
  const bool type = index == 0;
  SelectTabPage(type ? u"file_type_leftbar" : u"file_path_leftbar");
  if (type)
    type_tree_->Rebuild();
  else
    path_tree_->Rebuild();
  zuruva::IButton* chosen = type ? btn_type_ : btn_path_;
  zuruva::IButton* other = type ? btn_path_ : btn_type_;
  other->SetEnabled(true);
  chosen->SetEnabled(false);
  chosen->ApplyTheme(u"theme_select_btn");
  other->ApplyTheme(u"theme_unselect_btn");
}

void MainWndLeftBar::ScanStateRefreshNotify(int state) {
  WriteLog(kLogTrace, u"MainWndLeftBar::ScanStateRefreshNotify", __LINE__, u"%s", ScanStateName(state));
  if (state == ScanState_No)
    SwitchTab(0);
}

void MainWndLeftBar::ViewRefreshNotify() {
  std::weak_ptr<MainWndLeftBar*> alive = alive_;
  // Both take steps go first in DATA, ahead of any backlog of records; the
  // folder tree's, posted last, runs first.
  ThreadPool::PostTaskFront(ThreadSlot::Data, [alive] {
    DataThreadManager& data = DataThreadManager::GetInstance();
    ExtensionCounts counts = data.SelectExtensionCounts();
    std::vector<TypeNodeRecord> records = data.TakeTypeNodeRecords();
    ThreadPool::PostTask(ThreadSlot::UI, [alive, counts = std::move(counts), records = std::move(records)] {
      if (const auto bar = alive.lock())
        (*bar)->ApplyTypeRecords(counts, records);
    });
  });
  ThreadPool::PostTaskFront(ThreadSlot::Data, [alive] {
    DataThreadManager& data = DataThreadManager::GetInstance();
    std::vector<FileNodeRebuilRecord> files = data.TakeFileNodeRebuilRecords();
    std::vector<TreeNodeRebuilRecord> nodes = data.TakeTreeNodeRebuilRecords();
    ThreadPool::PostTask(ThreadSlot::UI, [alive, nodes = std::move(nodes), files = std::move(files)] {
      if (const auto bar = alive.lock())
        (*bar)->ApplyPathRecords(nodes, files);
    });
  });
}

void MainWndLeftBar::ApplyPathRecords(const std::vector<TreeNodeRebuilRecord>& nodes,
                                      const std::vector<FileNodeRebuilRecord>& files) {
  if (States().IsGoHome()) {
    WriteLog(kLogTrace, u"MainWndLeftBar::updateFilePathTree", __LINE__, kGiveUp);
    return;
  }
  if (!path_tree_)
    return;
  for (const TreeNodeRebuilRecord& record : nodes) {
    if (record.parent == ScanItemComKey{})
      path_tree_->RenameNode(record.key, record.name);
    else if (record.parent == record.key)
      path_tree_->AddRootTree(record.name, record.key);
    else
      path_tree_->AddFolderNode(record.parent, record.name, record.key);
  }
  path_tree_->AddFiles(files);
  path_tree_->Rebuild();
  ++path_updates_;
}

void MainWndLeftBar::ApplyTypeRecords(const ExtensionCounts& counts, const std::vector<TypeNodeRecord>& records) {
  if (States().IsGoHome()) {
    WriteLog(kLogTrace, u"MainWndLeftBar::updateFileTypeTree", __LINE__, kGiveUp);
    return;
  }
  if (!type_tree_)
    return;
  FileCategoryTable& table = FileCategoryTable::GetInstance();
  // The counts only discover extensions; the trees count what is filed.
  for (const auto& [extension, count] : counts) {
    const uint32_t extension_id = table.RegisterExtension(extension);
    const uint32_t category = table.GetTypeId(GetFileCategory(extension));
    type_tree_->AddTypeNode(ScanItemComKey{0, 0, category}, extension, ScanItemComKey{0, 0, extension_id});
    type_tree_->ReserveFiles(extension_id, count);
  }
  // A batch holds few extensions and many files: each extension's ids are
  // looked up once. The records are filed a slice at a time through one
  // small buffer, not copied whole into fresh memory.
  constexpr size_t kSlice = 4096;
  std::unordered_map<std::u16string, std::pair<uint32_t, uint32_t>> ids;
  const std::pair<const std::u16string, std::pair<uint32_t, uint32_t>>* last = nullptr;
  std::vector<FileNodeRebuilRecord> files;
  files.reserve(std::min(records.size(), kSlice));
  for (size_t first = 0; first < records.size(); first += kSlice) {
    files.clear();
    for (size_t i = first; i < records.size() && i < first + kSlice; ++i) {
      const TypeNodeRecord& record = records[i];
      // Records of one extension mostly follow each other.
      if (last == nullptr || last->first != record.extension) {
        auto [it, added] = ids.try_emplace(record.extension);
        if (added)
          it->second = {table.GetTypeId(GetFileCategory(record.extension)), table.GetTypeId(record.extension)};
        last = &*it;
      }
      const auto [category, extension] = last->second;
      files.push_back({ScanItemComKey{record.volume, category, extension},
                       ScanItemComKey{record.volume, record.group, record.context}});
    }
    type_tree_->AddFiles(files);
  }
  type_tree_->Rebuild();
  ++type_updates_;
}
