// The destination picker's tree: "This PC" with its places, folders read
// as they are opened, new folders and renames in place, and the keys.
#include <optional>

#include "mainapp/windows/folder_tree.h"
#include "mainapp/windows/folder_tree_nodes.h"
#include "mainapp/windows/recv_destination.h"
#include "mainapp/windows/select_recv_folder_wnd.h"
#include "platform/folders/destination_reserve.h"
#include "platform/folders/file_system_facts.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "platform/window/virtual_keys.h"
#include "zuruva/core/control_base.h"
#include "zuruva_find.h"

using namespace vq::win;
using vq::text::from_utf8;

namespace {

constexpr const char16_t* kComputerIcon = u"theme_select_folder_computer";
constexpr const char16_t* kFolderIcon = u"theme_select_folder_documents";
constexpr const char16_t* kVolumeIcon = u"theme_select_folder_volume";
constexpr uint64_t kNewFolderGuardMs = 1000;

void ShowControl(zuruva::IBox* node, const char16_t* name, bool show) {
  if (zuruva::IControl* control = node->FindControl(name))
    control->SetVisible(show);
}

zuruva::IRichEdit* RenameEdit(zuruva::IBox* node) {
  return node != nullptr ? dynamic_cast<zuruva::IRichEdit*>(node->FindControl(u"rd_rename")) : nullptr;
}

}  // namespace

std::string RecvFolderNodePath(zuruva::IBox* node) {
  std::vector<std::string> names;
  for (zuruva::IBox* at = node; at != nullptr && ParentFolderNode(at) != nullptr; at = ParentFolderNode(at))
    names.push_back(vq::text::to_utf8(at->GetDataId()));
  if (names.empty())
    return {};
  // The place holds its whole path; the folders below it their names.
  std::string path = names.back();
  for (auto name = names.rbegin() + 1; name != names.rend(); ++name) {
    if (path.empty() || path.back() != '/')
      path.push_back('/');
    path += *name;
  }
  return path;
}

void SelectRecvFolderWnd::FillTree() {
  rename_target_ = nullptr;
  Choose({});
  auto* tree = zuruva::FindControlAs<zuruva::IBox>(hwnd_, u"folder_tree");
  zuruva::IBox* root = template_ != nullptr ? CloneFolderNode(dynamic_cast<zuruva::IBox*>(template_.get())) : nullptr;
  if (tree == nullptr || root == nullptr)
    return;
  tree->RemoveAll();
  SetFolderNodeView(root, zuruva::GetLangText(u"STRID_SELECT_FOLDER_COMPUTER"), kComputerIcon, 0);
  ShowControl(root, u"rename", false);
  tree->Add(root);
  const std::vector<RecvFolderPlace> places = Places();
  for (const RecvFolderPlace& place : places) {
    const bool home = place.path == vq::platform::home_folder();
    zuruva::IBox* node = AddNode(root, place.name, place.path, true, false);
    if (node == nullptr)
      continue;
    if (zuruva::IControl* icon = node->FindControl(u"folder_icon"))
      icon->ApplyTheme(home ? kFolderIcon : kVolumeIcon);
    node->SetToolTipText(from_utf8(place.path).c_str());
  }
  SetFolderExpander(root, places.empty() ? FolderExpander::none : FolderExpander::expanded);
  BindControl(root->FindControl(u"btn_folder_status"), zuruva::EVENT_CLICK,
              [root](zuruva::_Msg*) { ToggleFolderNode(root); });
  BindControl(root, zuruva::EVENT_DOUBLECLICK, [root](zuruva::_Msg*) {
    SetFolderExpander(root, IsFolderNodeOpen(root) ? FolderExpander::collapsed : FolderExpander::expanded);
  });
  BindControl(root, zuruva::EVENT_SETFOCUS, [tree](zuruva::_Msg*) { tree->SetFocus(); });
}

// A place's node holds its whole path and is disabled when it has too
// little room; a folder's node holds its name.
zuruva::IBox* SelectRecvFolderWnd::AddNode(zuruva::IBox* parent, const std::u16string& name, const std::string& path,
                                           bool place, bool first) {
  zuruva::IBox* node = template_ != nullptr ? CloneFolderNode(dynamic_cast<zuruva::IBox*>(template_.get())) : nullptr;
  if (node == nullptr)
    return nullptr;
  // A full file system has no room at all, and the free space the engine
  // keeps is no room either; one that cannot be asked is left to the checks
  // on OK.
  const std::optional<vq::platform::FileSystemFacts> facts = place ? DestinationFileSystem(path) : std::nullopt;
  const uint64_t free_bytes = facts ? facts->free_bytes : 0;
  SetFolderNodeView(node, name, kFolderIcon, free_bytes);
  node->SetDataId(place ? from_utf8(path).c_str() : name.c_str());
  SetFolderExpander(node, HasNoSubfolders(path) ? FolderExpander::none : FolderExpander::collapsed);
  ShowControl(node, u"rename", false);
  if (zuruva::IRichEdit* edit = RenameEdit(node))
    edit->SetText(name.c_str());
  if (facts && RoomForFiles(free_bytes, vq::platform::reserve_in_force(facts->total_bytes)) < request_.required) {
    // Appended in order: prepending to the looked-up text makes -O3 warn of
    // an overlap that cannot happen.
    std::u16string advice = u"(";
    advice += zuruva::GetLangText(u"STRID_CANNOT_SELECT_VOLUME");
    advice += u')';
    if (auto* label = node->FindLabel(u"folder_advice"))
      label->SetText(advice.c_str());
    if (zuruva::IControl* label = node->FindControl(u"folder_name"))
      label->ApplyTheme(u"theme_select_folder_info");
    node->SetEnabled(false);
  }
  if (!(first ? parent->AddAt(node, 0) : parent->Add(node))) {
    delete dynamic_cast<zuruva::ControlBase*>(node);
    return nullptr;
  }
  SetFolderNodeOpen(node, false);
  BindControl(node->FindControl(u"btn_folder_status"), zuruva::EVENT_CLICK, [this, node](zuruva::_Msg*) {
    ToggleFolderNode(node);
    if (ChildFolderNodes(node).empty())
      LoadChildren(node);
  });
  BindControl(node, zuruva::EVENT_DOUBLECLICK, [this, node](zuruva::_Msg* msg) { OnChildDoubleClick(node, msg); });
  BindControl(node, zuruva::EVENT_SETFOCUS, [this](zuruva::_Msg*) {
    if (auto* tree = zuruva::FindControlAs<zuruva::IControl>(hwnd_, u"folder_tree"))
      tree->SetFocus();
  });
  zuruva::IRichEdit* edit = RenameEdit(node);
  BindControl(edit, zuruva::EVENT_KILLFOCUS, [this](zuruva::_Msg*) { CommitRename(); });
  BindControl(edit, zuruva::EVENT_RETURN, [this](zuruva::_Msg*) { CommitRename(); });
  if (!place) {
    BindControl(node, zuruva::EVENT_RBUTTONUP, [this, node](zuruva::_Msg*) { StartRename(node); });
  }
  return node;
}

void SelectRecvFolderWnd::LoadChildren(zuruva::IBox* node) {
  const std::string path = RecvFolderNodePath(node);
  if (path.empty())
    return;
  for (const std::string& folder : ListSubfolders(path))
    AddNode(node, FolderDisplayName(folder), folder, false, false);
  if (!ChildFolderNodes(node).empty())
    SetFolderExpander(node, FolderExpander::expanded);
  SetFolderNodeOpen(node, true);
}

void SelectRecvFolderWnd::OnChildDoubleClick(zuruva::IBox* node, zuruva::_Msg* msg) {
  if (!node->IsEnabled())
    return;
  if (!ChildFolderNodes(node).empty()) {
    SetFolderExpander(node, IsFolderNodeOpen(node) ? FolderExpander::collapsed : FolderExpander::expanded);
    return;
  }
  LoadChildren(node);
  msg->handled = 1;
}

zuruva::IBox* SelectRecvFolderWnd::SelectedNode() {
  auto* tree = zuruva::FindControlAs<zuruva::IListBox>(hwnd_, u"folder_tree");
  const int index = tree != nullptr ? tree->GetCurSel() : -1;
  return index >= 0 ? dynamic_cast<zuruva::IBox*>(tree->GetItemAt(index)) : nullptr;
}

void SelectRecvFolderWnd::OnSelect() {
  zuruva::IBox* node = SelectedNode();
  Choose(node != nullptr ? RecvFolderNodePath(node) : std::string());
}

// Right opens the selected node (reading it the first time), Left closes
// it, F2 renames a folder, Return takes the selection.
void SelectRecvFolderWnd::OnTreeKey(zuruva::_Msg* msg) {
  zuruva::IBox* node = SelectedNode();
  if (node == nullptr)
    return;
  switch (msg->key) {
    case VK_RETURN: OnOk(); break;
    case VK_F2:
      if (ParentFolderNode(node) != nullptr && ParentFolderNode(ParentFolderNode(node)) != nullptr)
        StartRename(node);
      break;
    case VK_RIGHT:
      if (ChildFolderNodes(node).empty() && ParentFolderNode(node) != nullptr)
        LoadChildren(node);
      else
        ExpandFolderNode(node, true);
      break;
    case VK_LEFT: ExpandFolderNode(node, false); break;
    default: return;
  }
  msg->handled = 1;
}

void SelectRecvFolderWnd::OnNewFolder() {
  // One folder for a double click, or a click held too long.
  const uint64_t now = NowMs();
  if (new_folder_clicked_ && now - last_new_folder_ms_ < kNewFolderGuardMs)
    return;
  new_folder_clicked_ = true;
  last_new_folder_ms_ = now;
  zuruva::IBox* node = SelectedNode();
  if (node == nullptr)
    return;
  if (ChildFolderNodes(node).empty())
    LoadChildren(node);
  vq::platform::MakeFolderResult why = vq::platform::MakeFolderResult::failed;
  const std::string made =
      MakeNewFolder(RecvFolderNodePath(node), zuruva::GetLangText(u"STRID_SELECT_FOLDER_NEW_FOLDER"), &why);
  if (made.empty()) {
    // Say why nothing appeared.
    ShowFolderError(why == vq::platform::MakeFolderResult::denied ? u"STRID_NEW_FOLDER_READ_ONLY"
                    : why == vq::platform::MakeFolderResult::full ? u"STRID_NEW_FOLDER_DISK_FULL"
                                                                  : u"STRID_NEW_FOLDER_FAILED");
    return;
  }
  ExpandFolderNode(node, true);
  zuruva::IBox* child = AddNode(node, FolderDisplayName(made), made, false, true);
  auto* tree = zuruva::FindControlAs<zuruva::IListBox>(hwnd_, u"folder_tree");
  if (child == nullptr || tree == nullptr)
    return;
  tree->SelectItem(tree->GetItemIndex(child), false, true, true);
  StartRename(child);
}

void SelectRecvFolderWnd::StartRename(zuruva::IBox* node) {
  if (rename_target_ != nullptr && rename_target_ != node)
    CommitRename();
  zuruva::IRichEdit* edit = RenameEdit(node);
  if (edit == nullptr)
    return;
  rename_target_ = node;
  ShowControl(node, u"folder_name", false);
  ShowControl(node, u"rename", true);
  edit->SetText(node->GetDataId());
  edit->SetFocus();
  edit->SelectAll();
}

// Ends the rename of the target: a name the file system refuses, or one
// that is no single name, brings the old one back and says so.
void SelectRecvFolderWnd::CommitRename() {
  zuruva::IBox* node = std::exchange(rename_target_, nullptr);
  zuruva::IRichEdit* edit = RenameEdit(node);
  if (edit == nullptr)
    return;
  ShowControl(node, u"rename", false);
  ShowControl(node, u"folder_name", true);
  const std::u16string old_name = node->GetDataId();
  const std::u16string new_name = edit->GetText();
  if (auto* tree = zuruva::FindControlAs<zuruva::IControl>(hwnd_, u"folder_tree"))
    tree->SetFocus();
  if (vq::text::equals_ignore_case(new_name, old_name)) {
    edit->SetText(old_name.c_str());
    return;
  }
  const std::string renamed = RenameFolder(RecvFolderNodePath(node), new_name);
  if (renamed.empty()) {
    edit->SetText(old_name.c_str());
    node->SetToolTipText(old_name.c_str());
    ShowFolderError(u"STRID_FOLDER_RENAME_ERROR");
    return;
  }
  node->SetDataId(new_name.c_str());
  if (auto* label = node->FindLabel(u"folder_name"))
    label->SetText(new_name.c_str());
  node->SetToolTipText(new_name.c_str());
  if (SelectedNode() == node)
    Choose(renamed);
}

void SelectRecvFolderWnd::CancelRename() {
  if (zuruva::IRichEdit* edit = RenameEdit(rename_target_))
    edit->SetText(rename_target_->GetDataId());
  CommitRename();
}

void SelectRecvFolderWnd::ShowFolderError(const char16_t* text_id) {
  const bool show = text_id != nullptr;
  if (auto* text = zuruva::FindControlAs<zuruva::ILabel>(hwnd_, u"lb_folder_error"); text != nullptr && show)
    text->SetTextId(text_id);
  if (auto* box = zuruva::FindControlAs<zuruva::IControl>(hwnd_, u"box_rename_error"))
    box->SetVisible(show);
  if (show) {
    if (auto* button = zuruva::FindControlAs<zuruva::IControl>(hwnd_, u"btn_rename_error_close"))
      button->SetFocus();
  }
}
