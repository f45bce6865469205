#include "mainapp/windows/tree_views.h"

#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/log_writer.h"
#include "mainapp/foundation/file_type_catalogue.h"
#include "mainapp/scancore/file_category_table.h"
#include "mainapp/scancore/filter_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/scan_state.h"
#include "platform/text/utf.h"
#include "zuruva/core/events.h"
#include "zuruva/core/lang_table.h"

using zuruva::_Msg;

namespace {

constexpr char16_t kNullExpander[] = u"theme_select_folder_null_btn_12";
constexpr char16_t kExpanded[] = u"theme_select_folder_expand_btn_12";
constexpr char16_t kRetracted[] = u"theme_select_folder_retract_btn_12";

GlobalStateManager& States() { return GlobalStateManager::GetInstance(); }

std::u16string Decimal(uint64_t value) { return vq::text::from_utf8(std::to_string(value)); }

// The row a control stands for (its data id), -1 when it has none.
int RowIndexOf(zuruva::IControl* control) {
  if (control == nullptr || control->GetDataId() == nullptr)
    return -1;
  int value = 0;
  const char16_t* at = control->GetDataId();
  if (*at == 0)
    return -1;
  for (; *at != 0; ++at) {
    if (*at < u'0' || *at > u'9' || value > 100000000)
      return -1;
    value = value * 10 + (*at - u'0');
  }
  return value;
}

std::u16string CatalogueEntry(const CatalogueMap& map, const std::u16string& key) {
  const auto it = map.find(key);
  return it == map.end() ? std::u16string() : it->second;
}

// Node states into a store; `notices` runs before each node's state is
// stored (the folder tree tells the open list).
template <typename Store>
class StoreSink final : public CheckStateSink {
 public:
  StoreSink(Store& store, std::function<void(const VirtualTreeNode&)> notices = {})
      : store_(store), notices_(std::move(notices)) {}
  bool IsMatch(const ScanItemComKey& file) override { return FilterManager::GetInstance().IsMatch(file.context); }
  bool IsFileChecked(const ScanItemComKey& file) override { return store_.IsFileChecked(file); }
  void SetFileChecked(const ScanItemComKey& file, bool checked) override { store_.SetFileChecked(file, checked); }
  void NodeStateWritten(const VirtualTreeNode& node) override {
    if (notices_)
      notices_(node);
    store_.SetNodeCheckState(node.key, node.check_state);
  }

 private:
  Store& store_;
  std::function<void(const VirtualTreeNode&)> notices_;
};

template <typename View, typename Store>
std::shared_ptr<View> MakeRegistered(Store& store) {
  auto view = std::make_shared<View>();
  store.AddObserver(view.get());
  FilterManager::GetInstance().AddObserver(view.get());
  States().AddScanStateObserver(view.get(), false);
  States().AddContextInfoObserver(view.get(), false);
  return view;
}

// Calls `file` once per run of consecutive records of one node, with the
// run and how many of its files the filter accepts: a scan files many
// records in a row into one folder or extension.
template <typename FileRun>
void ForEachRunOfOneNode(const std::vector<FileNodeRebuilRecord>& records, const FileRun& file) {
  const FilterManager& filters = FilterManager::GetInstance();
  const std::span<const FileNodeRebuilRecord> all(records);
  for (size_t first = 0; first < all.size();) {
    const ScanItemComKey& parent = all[first].parent;
    uint32_t matching = 0;
    size_t next = first;
    for (; next < all.size() && all[next].parent == parent; ++next)
      matching += filters.IsMatch(all[next].key.context) ? 1 : 0;
    file(parent, all.subspan(first, next - first), matching);
    first = next;
  }
}

}  // namespace

// ---- The list side both trees share ----

void LeftBarTreeList::Init(zuruva::tinywin* wnd, zuruva::IVirtualListBox* list) {
  wnd_ = wnd;
  list_ = list;
  rows_.clear();
  selected_ = -1;
  if (wnd_ == nullptr || list_ == nullptr)
    return;
  wnd_->BindControl(list_, zuruva::NOTIFY_VIRTUAL_GET_COUNT,
                    [this](_Msg* m) { *reinterpret_cast<int64_t*>(m->lparam) = static_cast<int64_t>(rows_.size()); });
  wnd_->BindControl(list_, zuruva::NOTIFY_VIRTUAL_CREATE_ITEM, [this](_Msg* m) {
    zuruva::IBox* row = zuruva::LoadXml(u"xml/Views/LeftBarTreeNodeItem.xml");
    *reinterpret_cast<zuruva::IControl**>(m->lparam) = row;
    BindItemEvents(row);
  });
  wnd_->BindControl(list_, zuruva::NOTIFY_VIRTUAL_BIND_ITEM, [this](_Msg* m) {
    BindRow(reinterpret_cast<zuruva::IControl*>(m->wparam), static_cast<int>(m->lparam));
  });
  wnd_->BindControl(list_, zuruva::EVENT_SELECT,
                    [this](_Msg* m) { OnSelectRow(RowIndexOf(list_->GetItemAt(static_cast<int>(m->wparam)))); });
}

void LeftBarTreeList::BindItemEvents(zuruva::IBox* row) {
  if (row == nullptr)
    return;
  if (zuruva::IControl* expander = row->FindControl(u"btn_tree_node_status_leftbar"))
    wnd_->BindControl(expander, zuruva::EVENT_CLICK, [this, expander](_Msg*) { ToggleExpand(RowIndexOf(expander)); });
  wnd_->BindControl(row, zuruva::EVENT_DOUBLECLICK, [this, row](_Msg*) { ToggleExpand(RowIndexOf(row)); });
  if (zuruva::ICheckBox* check = row->FindCheckBox(u"ck_select_all_child_leftbar")) {
    wnd_->BindControl(check, zuruva::EVENT_SELECT, [this, check](_Msg*) { OnItemCheck(RowIndexOf(check), 1); });
    wnd_->BindControl(check, zuruva::EVENT_UNSELECT, [this, check](_Msg*) { OnItemCheck(RowIndexOf(check), 0); });
  }
}

void LeftBarTreeList::BindRow(zuruva::IControl* control, int index) {
  auto* row = dynamic_cast<zuruva::IBox*>(control);
  if (row == nullptr || list_ == nullptr)
    return;
  if (IsRow(index))
    FillItem(row, index, *rows_[static_cast<size_t>(index)]);
  // Row controls are reused for other nodes: the highlight follows the node.
  const int position = list_->GetItemIndex(control);
  if (index == selected_)
    list_->SelectItem(position, false, false, false);
  else if (position >= 0 && list_->GetCurSel() == position)
    list_->SelectItem(-1, false, false, false);
}

void LeftBarTreeList::Rebuild() {
  if (list_ == nullptr)
    return;
  rows_.clear();
  selected_ = -1;
  FlattenAll(rows_);
  const ContextInfo context = States().GetContextInfo();
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (MatchesContext(*rows_[i], context))
      selected_ = static_cast<int>(i);
  }
  list_->Refresh(-1);
}

void LeftBarTreeList::DropRows() {
  rows_.clear();
  selected_ = 0;
  if (list_ != nullptr)
    list_->RemoveAll();
}

void LeftBarTreeList::ToggleExpand(int index) {
  if (!IsRow(index))
    return;
  VirtualTreeNode& node = *rows_[static_cast<size_t>(index)];
  node.expanded = node.expanded != 0 ? 0 : 1;
  list_->SelectItem(-1, false, false, false);
  Rebuild();
}

void LeftBarTreeList::OnItemCheck(int index, int state) {
  if (!IsRow(index))
    return;
  // The rebuild inside replaces the rows; the node stays shared.
  const VirtualTreeNodePtr node = rows_[static_cast<size_t>(index)];
  CheckNode(*node, state);
}

void LeftBarTreeList::OnSelectRow(int index) {
  selected_ = index;
  if (IsRow(index)) {
    const VirtualTreeNodePtr node = rows_[static_cast<size_t>(index)];
    OpenNode(*node);
  }
}

void LeftBarTreeList::FillCommon(zuruva::IBox* row, int index, const VirtualTreeNode& node, const std::u16string& label,
                                 const char16_t* icon_theme, const char16_t* expand_theme) {
  const std::u16string id = Decimal(static_cast<uint64_t>(index));
  row->SetDataId(id.c_str());
  zuruva::IControl* indentation = row->FindControl(u"indentation_control_leftbar");
  zuruva::IControl* expander = row->FindControl(u"btn_tree_node_status_leftbar");
  zuruva::ICheckBox* check = row->FindCheckBox(u"ck_select_all_child_leftbar");
  zuruva::IControl* icon = row->FindControl(u"icon_tree_node_icon_leftbar");
  zuruva::ILabel* name = row->FindLabel(u"lb_tree_node_name_leftbar");
  zuruva::ILabel* count = row->FindLabel(u"lb_child_file_counts_leftbar");
  if (indentation == nullptr || expander == nullptr || check == nullptr || icon == nullptr || name == nullptr ||
      count == nullptr)
    return;
  const zuruva::Rect margin{static_cast<int32_t>(node.depth * 10), 0, 0, 0};
  indentation->SetMargin(&margin);
  name->SetText(label.c_str());
  row->SetToolTipText(label.c_str());
  icon->ApplyTheme(icon_theme);
  expander->ApplyTheme(expand_theme);
  count->SetText(Decimal(node.matching_files).c_str());
  expander->SetDataId(id.c_str());
  check->SetDataId(id.c_str());
  check->ApplyTheme(node.check_state == 2 ? u"theme_ck_part_16" : u"theme_ck_16");
  check->SetSelected(node.check_state == 1, false);
  check->SetEnabled(node.total_files != 0);
  row->SetEnabled(node.total_files != 0);
}

// ---- The category tree ----

const std::shared_ptr<VirtualTypeTreeView>& VirtualTypeTreeView::GetShared() {
  static const std::shared_ptr<VirtualTypeTreeView> view =
      MakeRegistered<VirtualTypeTreeView>(FileTypeDCManager::GetInstance());
  return view;
}

VirtualTree* VirtualTypeTreeView::Tree(uint32_t category) const {
  const auto it = trees_.find(category);
  return it == trees_.end() ? nullptr : it->second.get();
}

void VirtualTypeTreeView::AddTypeNode(const ScanItemComKey& parent, const std::u16string& name,
                                      const ScanItemComKey& key) {
  const FileCategoryTable& table = FileCategoryTable::GetInstance();
  if (trees_.empty()) {
    for (const uint32_t id : table.Categories()) {
      auto tree = std::make_unique<VirtualTree>(table.GetTypeKey(id), ScanItemComKey{0, 0, id});
      tree->Root()->expanded = 0;
      trees_.emplace(id, std::move(tree));
    }
  }
  if (VirtualTree* tree = Tree(static_cast<uint32_t>(parent.context)))
    tree->AddNode(parent, name, key);
}

void VirtualTypeTreeView::AddFiles(const std::vector<FileNodeRebuilRecord>& records) {
  ForEachRunOfOneNode(
      records, [this](const ScanItemComKey& parent, std::span<const FileNodeRebuilRecord> files, uint32_t matching) {
        if (VirtualTree* tree = Tree(parent.group))
          tree->AddFiles(ScanItemComKey{0, 0, parent.context}, files, matching);
      });
}

void VirtualTypeTreeView::ReserveFiles(uint32_t extension_id, size_t count) {
  VirtualTree* tree = nullptr;
  if (VirtualTreeNode* node = FindExtension(extension_id, &tree))
    VirtualTree::ReserveFiles(*node, count);
}

VirtualTreeNode* VirtualTypeTreeView::FindExtension(uint32_t extension_id, VirtualTree** tree) const {
  const FileCategoryTable& table = FileCategoryTable::GetInstance();
  const std::u16string extension = table.GetTypeKey(extension_id);
  if (extension.empty())
    return nullptr;
  *tree = Tree(table.GetTypeId(GetFileCategory(extension)));
  return *tree == nullptr ? nullptr : (*tree)->Find(ScanItemComKey{0, 0, extension_id});
}

void VirtualTypeTreeView::FlattenAll(VirtualTreeRows& rows) {
  for (const auto& [id, tree] : trees_)
    FlattenTree(*tree, false, rows);
}

bool VirtualTypeTreeView::MatchesContext(const VirtualTreeNode& node, const ContextInfo& context) const {
  return node.key.context == context.category;
}

void VirtualTypeTreeView::FillItem(zuruva::IBox* row, int index, const VirtualTreeNode& node) {
  std::u16string label;
  if (node.name.empty()) {
    label = zuruva::GetLangText(u"STRID_UNDEFINE_FORMATS");
  } else if (node.depth == 0) {
    label = FileCategoryTable::GetInstance().GetDisplayText(node.name);
  } else {
    label = node.name.substr(1);
    for (char16_t& c : label) {
      if (c >= u'A' && c <= u'Z')
        c = static_cast<char16_t>(c - u'A' + u'a');
    }
  }
  const CatalogueMap& icons = CategoryIcon20Map();
  const std::u16string icon = CatalogueEntry(icons, node.depth == 0 ? node.name : kCategoryFolder);
  const char16_t* expand = kNullExpander;
  if (node.depth == 0 && node.total_files != 0)
    expand = node.expanded != 0 ? kExpanded : kRetracted;
  FillCommon(row, index, node, label, icon.c_str(), expand);
}

void VirtualTypeTreeView::CheckNode(VirtualTreeNode& node, int state) {
  FileTypeDCManager& store = FileTypeDCManager::GetInstance();
  StoreSink<FileTypeDCManager> sink(store);
  PropagateCheckState(node, state, sink);
  Rebuild();
  const uint32_t open = States().GetContextInfo().category;
  const ScanItemComKey open_key{0, 0, open};
  if (open == node.key.context) {
    store.NotifyAllCheckChanged(open_key, state);
  } else if (node.children.empty()) {
    store.NotifyNodeCheckChanged(node.key, state);
  } else {
    for (const auto& child : node.children) {
      if (child->key.context == open) {
        store.NotifyAllCheckChanged(open_key, state);
        break;
      }
    }
  }
  store.NotifyRefresh();
}

void VirtualTypeTreeView::OpenNode(const VirtualTreeNode& node) {
  States().SetContextType(static_cast<uint32_t>(node.key.context));
}

void VirtualTypeTreeView::DCNodeChangedNotify(const ScanItemComKey& key, int state) {
  const auto id = static_cast<uint32_t>(key.context);
  VirtualTreeNode* node = nullptr;
  if (FileCategoryTable::IsCategoryId(id)) {
    if (VirtualTree* tree = Tree(id))
      node = tree->Find(key);
  } else {
    VirtualTree* tree = nullptr;
    node = FindExtension(id, &tree);
  }
  if (node != nullptr) {
    StoreSink<FileTypeDCManager> sink(FileTypeDCManager::GetInstance());
    PropagateCheckState(*node, state, sink);
  }
  Rebuild();
}

void VirtualTypeTreeView::ContextInfoRefreshNotify(uintptr_t, uint32_t, uintptr_t, uint32_t category) {
  if (category == 0)
    return;
  if (!FileCategoryTable::IsCategoryId(category)) {
    VirtualTree* tree = nullptr;
    if (FindExtension(category, &tree) != nullptr)
      tree->Root()->expanded = 1;
  }
  Rebuild();
}

void VirtualTypeTreeView::ScanStateRefreshNotify(int state) {
  WriteLog(kLogTrace, u"VirtualTypeTreeView::ScanStateRefreshNotify", __LINE__, u"%s", ScanStateName(state));
  if (state != ScanState_No)
    return;
  trees_.clear();
  DropRows();
}

// ---- The folder tree ----

const std::shared_ptr<VirtualPathTreeView>& VirtualPathTreeView::GetShared() {
  static const std::shared_ptr<VirtualPathTreeView> view =
      MakeRegistered<VirtualPathTreeView>(FilePathDCManager::GetInstance());
  return view;
}

VirtualTree* VirtualPathTreeView::Tree(uintptr_t volume) const {
  const auto it = trees_.find(volume);
  return it == trees_.end() ? nullptr : it->second.get();
}

VirtualTreeNode* VirtualPathTreeView::FindNode(const ScanItemComKey& key) const {
  const VirtualTree* tree = Tree(key.volume);
  return tree == nullptr ? nullptr : tree->Find(key);
}

bool VirtualPathTreeView::IsInSubtree(const VirtualTreeNode& node, const ScanItemComKey& key) const {
  const VirtualTree* tree = Tree(node.key.volume);
  return tree != nullptr && tree->IsInSubtree(node, key);
}

void VirtualPathTreeView::AddRootTree(const std::u16string& name, const ScanItemComKey& key) {
  if (trees_.count(key.volume) != 0)
    return;
  trees_.emplace(key.volume, std::make_unique<VirtualTree>(name, key));
  root_order_.push_back(key.volume);
}

void VirtualPathTreeView::AddFolderNode(const ScanItemComKey& parent, const std::u16string& name,
                                        const ScanItemComKey& key) {
  if (VirtualTree* tree = Tree(parent.volume))
    tree->AddNode(parent, name, key);
}

void VirtualPathTreeView::RenameNode(const ScanItemComKey& key, const std::u16string& name) {
  if (VirtualTreeNode* node = FindNode(key))
    node->name = name;
}

void VirtualPathTreeView::AddFiles(const std::vector<FileNodeRebuilRecord>& records) {
  ForEachRunOfOneNode(
      records, [this](const ScanItemComKey& parent, std::span<const FileNodeRebuilRecord> files, uint32_t matching) {
        if (VirtualTree* tree = Tree(parent.volume))
          tree->AddFiles(parent, files, matching);
      });
}

void VirtualPathTreeView::FlattenAll(VirtualTreeRows& rows) {
  for (const uintptr_t volume : root_order_)
    FlattenTree(*trees_.at(volume), true, rows);
}

bool VirtualPathTreeView::MatchesContext(const VirtualTreeNode& node, const ContextInfo& context) const {
  return node.key == context.folder;
}

void VirtualPathTreeView::FillItem(zuruva::IBox* row, int index, const VirtualTreeNode& node) {
  row->SetToolTipText(node.name.c_str());
  const std::u16string icon = CatalogueEntry(CategoryIcon20Map(), node.depth == 0 ? kCategoryVolume : kCategoryFolder);
  const char16_t* expand = node.no_expandable_child != 0 ? kNullExpander : node.expanded != 0 ? kExpanded : kRetracted;
  FillCommon(row, index, node, node.name, icon.c_str(), expand);
}

void VirtualPathTreeView::SetCheckState(VirtualTreeNode& node, int state) {
  FilePathDCManager& store = FilePathDCManager::GetInstance();
  const ScanItemComKey open = States().GetContextInfo().folder;
  StoreSink<FilePathDCManager> sink(store, [this, &store, open](const VirtualTreeNode& at) {
    // The open folder hears about its own state, a row of it about the
    // row's, and a folder below a changed node about its own again. A root
    // is only compared with the open folder itself.
    const auto parent = at.parent.lock();
    if (parent != nullptr && parent->key == open && at.key != open)
      store.NotifyNodeCheckChanged(at.key, at.check_state);
    else if (at.key == open || (parent != nullptr && IsInSubtree(at, open)))
      store.NotifyAllCheckChanged(open, at.check_state);
  });
  PropagateCheckState(node, state, sink);
}

void VirtualPathTreeView::CheckNode(VirtualTreeNode& node, int state) {
  SetCheckState(node, state);
  Rebuild();
  FilePathDCManager::GetInstance().NotifyRefresh();
}

void VirtualPathTreeView::OpenNode(const VirtualTreeNode& node) {
  States().SetContextFolder(node.key.volume, node.key.group, node.key.context);
}

void VirtualPathTreeView::DCNodeChangedNotify(const ScanItemComKey& key, int state) {
  if (VirtualTreeNode* node = FindNode(key))
    SetCheckState(*node, state);
  Rebuild();
}

void VirtualPathTreeView::ContextInfoRefreshNotify(uintptr_t volume, uint32_t group, uintptr_t context, uint32_t) {
  VirtualTreeNode* node = FindNode(ScanItemComKey{volume, group, context});
  if (node == nullptr)
    return;
  VirtualTree::ExpandAncestors(*node);
  Rebuild();
}

void VirtualPathTreeView::ScanStateRefreshNotify(int state) {
  WriteLog(kLogTrace, u"VirtualPathTreeView::ScanStateRefreshNotify", __LINE__, u"%s", ScanStateName(state));
  if (state != ScanState_No)
    return;
  trees_.clear();
  root_order_.clear();
  DropRows();
}
