#include "mainapp/windows/scan_folder_picker.h"

#include <utility>

#include "common/app_paths.h"
#include "common/log_writer.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/windows/folder_tree.h"
#include "mainapp/windows/folder_tree_nodes.h"
#include "mainapp/windows/message_tips.h"
#include "mainapp/windows/window_fit.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "platform/window/input.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_centering.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/lang_table.h"
#include "zuruva_find.h"

using namespace vq::win;
using vq::text::from_utf8;
using vq::text::to_utf8;

namespace {

constexpr uint32_t kPickerStyle = 0x86020000;
constexpr const char16_t* kDesktopIcon = u"theme_select_folder_desktop";
constexpr const char16_t* kDocumentsIcon = u"theme_select_folder_documents";
constexpr const char16_t* kRecycleBinIcon = u"theme_select_folder_recycle_bin";
constexpr const char16_t* kComputerIcon = u"theme_select_folder_computer";
constexpr const char16_t* kVolumeIcon = u"theme_select_folder_volume";

ScanFolderChooser& TestChooser() {
  static ScanFolderChooser chooser;
  return chooser;
}

std::u16string WithoutTrailingSlash(std::u16string path) {
  while (path.size() > 1 && path.back() == u'/')
    path.pop_back();
  return path;
}

std::u16string AskTestChooser(Hwnd owner) {
  vq::platform::FolderPickRequest request;
  request.title = to_utf8(zuruva::GetLangText(u"STRID_SELECT_FOLDER_TITLE"));
  request.start_folder = to_utf8(GetDesktopFolder());
  const vq::platform::FolderPickResult result = TestChooser()(owner, request);
  if (result.status != vq::platform::FolderPickStatus::chosen || result.folder.empty())
    return {};
  std::u16string folder = from_utf8(result.folder);
  if (folder.back() != u'/')
    folder.push_back(u'/');
  return folder;
}

}  // namespace

SelectScanFolderWnd::SelectScanFolderWnd(Hwnd owner) : owner_(owner) {}
SelectScanFolderWnd::~SelectScanFolderWnd() = default;

int SelectScanFolderWnd::GetWndClassName(WndClass* wndclass) {
  wndclass->class_name = kSelectScanFolderWindowClass;
  return 0;
}

void SelectScanFolderWnd::OnStartMessage(Hwnd hwnd) {
  tinywin::OnStartMessage(hwnd);
  template_.reset(
      dynamic_cast<zuruva::ControlBase*>(zuruva::CreateTreeNode(u"xml\\Views", u"SelectScanFolderItem.xml")));
  BuildTree();
  vq::win::center_window(hwnd);
  Bind(u"folder_tree", zuruva::EVENT_SELECT, [this](zuruva::_Msg*) { OnSelect(); });
  Bind(u"folder_tree", zuruva::EVENT_KEYDOWN, [this](zuruva::_Msg* msg) { OnTreeKey(msg); });
  Bind(u"btn_ok", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { OnOk(); });
  Bind(u"btn_cancel", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { Close({}); });
  Bind(u"__close", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { Close({}); });
  if (auto* tree = zuruva::FindControlAs<zuruva::IControl>(hwnd, u"folder_tree"))
    tree->SetFocus();
}

LResult SelectScanFolderWnd::HandleMessage(uint32_t message, WParam wparam, LParam, bool& handled) {
  if (message == WM_DISK_INFO_LOADED) {
    BuildTree();
  } else if (message == WM_REFRESH_DISK_INFO) {
    OnVolumesChanged();
  } else if (message == WM_KEYDOWN && wparam == VK_TAB) {
    static constexpr const char16_t* kOrder[] = {u"folder_tree", u"btn_cancel", u"btn_ok"};
    MoveFocusAmong(hwnd_, kOrder, get_key_state(VK_SHIFT) < 0);
    handled = true;
  } else if (message == WM_KEYDOWN && wparam == VK_ESCAPE) {
    Close({});
    handled = true;
  }
  return 0;
}

zuruva::IBox* SelectScanFolderWnd::NewNode() {
  return template_ != nullptr ? CloneFolderNode(dynamic_cast<zuruva::IBox*>(template_.get())) : nullptr;
}

void SelectScanFolderWnd::BuildTree() {
  if (auto* overlay = zuruva::FindControlAs<zuruva::IControl>(hwnd_, u"scan_loading_box"))
    overlay->SetVisible(false);
  auto* tree = zuruva::FindControlAs<zuruva::IBox>(hwnd_, u"folder_tree");
  if (tree == nullptr || template_ == nullptr)
    return;
  tree->RemoveAll();
  const struct {
    std::u16string folder;
    const char16_t* text_id;
    const char16_t* icon;
  } folders[] = {{GetDesktopFolder(), u"STRID_SELECT_FOLDER_DESKTOP", kDesktopIcon},
                 {GetDocumentsFolder(), u"STRID_SELECT_FOLDER_MYDOC", kDocumentsIcon}};
  for (const auto& place : folders) {
    const std::string folder = to_utf8(place.folder);
    const std::vector<std::string> subfolders = ListSubfolders(folder);
    zuruva::IBox* root = AddRoot(zuruva::GetLangText(place.text_id), place.folder, place.icon, !subfolders.empty());
    for (const std::string& path : subfolders)
      AddChild(root, FolderDisplayName(path), from_utf8(path), kDocumentsIcon, !HasNoSubfolders(path), 0);
    ExpandFolderNode(root, false);
  }
  const std::u16string bin = zuruva::GetLangText(u"STRID_SELECT_FOLDER_BITBUCKET");
  AddRoot(bin, bin, kRecycleBinIcon, false);
  const std::vector<FolderTreeDrive> drives = ListPickerDrives();
  const std::u16string computer = zuruva::GetLangText(u"STRID_SELECT_FOLDER_COMPUTER");
  zuruva::IBox* pc = AddRoot(computer, computer, kComputerIcon, !drives.empty());
  for (const FolderTreeDrive& drive : drives) {
    if (drive.locked)
      continue;
    const bool mounted = !drive.mount.empty();
    AddChild(pc, drive.name, mounted ? from_utf8(drive.mount) : drive.root, kVolumeIcon,
             mounted && !HasNoSubfolders(drive.mount), mounted ? AvailableBytes(drive.mount) : 0);
  }
  ExpandFolderNode(pc, !ChildFolderNodes(pc).empty());
}

zuruva::IBox* SelectScanFolderWnd::AddRoot(const std::u16string& text, const std::u16string& data_id,
                                           const char16_t* icon, bool has_subfolders) {
  auto* tree = zuruva::FindControlAs<zuruva::IBox>(hwnd_, u"folder_tree");
  zuruva::IBox* node = NewNode();
  if (tree == nullptr || node == nullptr)
    return nullptr;
  SetFolderNodeView(node, text, icon, 0);
  node->SetDataId(data_id.c_str());
  SetFolderExpander(node, has_subfolders ? FolderExpander::collapsed : FolderExpander::none);
  tree->Add(node);
  SetFolderNodeOpen(node, false);
  if (has_subfolders) {
    BindControl(node->FindControl(u"btn_folder_status"), zuruva::EVENT_CLICK,
                [node](zuruva::_Msg*) { ToggleFolderNode(node); });
    // The tree's own double-click handling flips the node after this.
    BindControl(node, zuruva::EVENT_DOUBLECLICK, [node](zuruva::_Msg*) {
      const bool open = IsFolderNodeOpen(node);
      SetFolderExpander(node, open ? FolderExpander::collapsed : FolderExpander::expanded);
    });
  }
  BindNodeKeys(node);
  return node;
}

void SelectScanFolderWnd::AddChild(zuruva::IBox* parent, const std::u16string& text, const std::u16string& data_id,
                                   const char16_t* icon, bool has_subfolders, uint64_t free_bytes) {
  zuruva::IBox* node = parent != nullptr ? NewNode() : nullptr;
  if (node == nullptr)
    return;
  SetFolderNodeView(node, text, icon, free_bytes);
  node->SetDataId(data_id.c_str());
  SetFolderExpander(node, has_subfolders ? FolderExpander::collapsed : FolderExpander::none);
  if (!parent->Add(node)) {
    delete dynamic_cast<zuruva::ControlBase*>(node);
    return;
  }
  SetFolderNodeOpen(node, false);
  BindControl(node->FindControl(u"btn_folder_status"), zuruva::EVENT_CLICK, [this, node](zuruva::_Msg*) {
    ToggleFolderNode(node);
    if (ChildFolderNodes(node).empty())
      LoadChildren(node);
  });
  BindControl(node, zuruva::EVENT_DOUBLECLICK, [this, node](zuruva::_Msg* msg) { OnChildDoubleClick(node, msg); });
  BindNodeKeys(node);
}

// A node passes the focus on to its tree, so the keys move through the
// nodes and Tab leaves the tree for the buttons.
void SelectScanFolderWnd::BindNodeKeys(zuruva::IBox* node) {
  BindControl(node, zuruva::EVENT_SETFOCUS, [this](zuruva::_Msg*) {
    if (auto* tree = zuruva::FindControlAs<zuruva::IControl>(hwnd_, u"folder_tree"))
      tree->SetFocus();
  });
  BindControl(node, zuruva::EVENT_KEYDOWN, [this](zuruva::_Msg* msg) { OnTreeKey(msg); });
}

void SelectScanFolderWnd::AddFolders(zuruva::IBox* parent, const std::string& folder) {
  for (const std::string& path : ListSubfolders(folder))
    AddChild(parent, FolderDisplayName(path), from_utf8(path), kDocumentsIcon, !HasNoSubfolders(path), 0);
}

void SelectScanFolderWnd::LoadChildren(zuruva::IBox* node) {
  const std::u16string path = node->GetDataId();
  if (!path.empty() && path.front() == u'/') {
    AddFolders(node, to_utf8(path));
    if (!ChildFolderNodes(node).empty())
      SetFolderExpander(node, FolderExpander::expanded);
  }
  SetFolderNodeOpen(node, true);
}

void SelectScanFolderWnd::OnChildDoubleClick(zuruva::IBox* node, zuruva::_Msg* msg) {
  if (!node->IsEnabled())
    return;
  if (!ChildFolderNodes(node).empty()) {
    const bool open = IsFolderNodeOpen(node);
    SetFolderExpander(node, open ? FolderExpander::collapsed : FolderExpander::expanded);
    return;
  }
  LoadChildren(node);
  msg->handled = 1;
}

// Right opens the selected node (reading it the first time), Left closes
// it, Return chooses it.
void SelectScanFolderWnd::OnTreeKey(zuruva::_Msg* msg) {
  if (msg->key == VK_RETURN) {
    msg->handled = 1;
    OnOk();
    return;
  }
  if (msg->key != VK_RIGHT && msg->key != VK_LEFT)
    return;
  auto* tree = zuruva::FindControlAs<zuruva::IListBox>(hwnd_, u"folder_tree");
  const int index = tree != nullptr ? tree->GetCurSel() : -1;
  auto* node = index >= 0 ? dynamic_cast<zuruva::IBox*>(tree->GetItemAt(index)) : nullptr;
  if (node == nullptr)
    return;
  msg->handled = 1;
  const bool open = msg->key == VK_RIGHT;
  if (open && ChildFolderNodes(node).empty() && ParentFolderNode(node) != nullptr)
    LoadChildren(node);
  else
    ExpandFolderNode(node, open);
}

void SelectScanFolderWnd::OnSelect() {
  auto* tree = zuruva::FindControlAs<zuruva::IListBox>(hwnd_, u"folder_tree");
  auto* input = zuruva::FindControlAs<zuruva::IRichEdit>(hwnd_, u"lb_select_input");
  auto* ok = zuruva::FindControlAs<zuruva::IControl>(hwnd_, u"btn_ok");
  const int index = tree != nullptr ? tree->GetCurSel() : -1;
  zuruva::IControl* node = index >= 0 ? tree->GetItemAt(index) : nullptr;
  if (node == nullptr || input == nullptr || ok == nullptr)
    return;
  const std::u16string value = node->GetDataId();
  input->SetText(value.c_str());
  input->SetToolTipText(value.c_str());
  ok->SetEnabled(!vq::text::equals_ignore_case(value, zuruva::GetLangText(u"STRID_SELECT_FOLDER_COMPUTER")));
}

void SelectScanFolderWnd::OnOk() {
  auto* input = zuruva::FindControlAs<zuruva::IRichEdit>(hwnd_, u"lb_select_input");
  auto* ok = zuruva::FindControlAs<zuruva::IControl>(hwnd_, u"btn_ok");
  if (input == nullptr || ok == nullptr || !ok->IsEnabled())
    return;
  std::u16string result = input->GetText();
  if (result.empty())
    return;
  if (result.back() != u'/' && result.back() != u'\\')
    result.push_back(u'/');
  Close(std::move(result));
}

void SelectScanFolderWnd::Close(std::u16string result) {
  result_ = std::move(result);
  post_message(hwnd_, WM_CLOSE, 0, 0);
}

// The disk model reloads; its WM_DISK_INFO_LOADED rebuilds the tree.
void SelectScanFolderWnd::OnVolumesChanged() {
  if (!is_window_enabled(hwnd_))
    return;
  ShowMessageTips(hwnd_, MessageTipsParam(u"", zuruva::GetLangText(u"STRID_REFRESH"),
                                          zuruva::GetLangText(u"STRID_DRIVE_CHANGEDEX")));
  if (auto* overlay = zuruva::FindControlAs<zuruva::IControl>(hwnd_, u"scan_loading_box"))
    overlay->SetVisible(true);
  if (auto* ok = zuruva::FindControlAs<zuruva::IControl>(hwnd_, u"btn_ok"))
    ok->SetEnabled(false);
  if (auto* input = zuruva::FindControlAs<zuruva::IRichEdit>(hwnd_, u"lb_select_input"))
    input->SetText(u"");
  const Hwnd main = VaultiqMainApp::GetInstance().GetMainHwnd();
  post_message(main ? main : owner_, WM_REFRESH_DISK_INFO, 0, 0);
}

std::u16string ShowSelectScanFolder(Hwnd owner) {
  if (TestChooser())
    return AskTestChooser(owner);
  SelectScanFolderWnd picker(owner);
  const Hwnd hwnd = zuruva::CreateWindowFromXml(u"xml/Wnd", u"SelectScanFolderWnd.xml", &picker, owner, u"",
                                                kPickerStyle, 0, nullptr);
  if (!hwnd) {
    WriteLog(kLogWarn, u"ShowSelectScanFolder", __LINE__, u"the picker window could not be made");
    return {};
  }
  RunModalLoop(hwnd);
  if (is_window(hwnd))
    destroy_window(hwnd);
  return picker.Result();
}

bool IsRecycleBinChoice(const std::u16string& folder) {
  const std::u16string bare = WithoutTrailingSlash(folder);
  for (const char16_t* id : {u"STRID_SELECT_FOLDER_BITBUCKET", u"STRID_LOCAL_RECOVERY_RECYCLE_BIN"}) {
    if (vq::text::equals_ignore_case(bare, zuruva::GetLangText(id)))
      return true;
  }
  // The desktop's trash: its folder or the folder of the files in it.
  const std::u16string trash = from_utf8(vq::platform::xdg_data_home()) + u"/Trash";
  return bare == trash || bare == trash + u"/files";
}

void SetScanFolderChooserForTesting(ScanFolderChooser chooser) { TestChooser() = std::move(chooser); }
