#include "mainapp/windows/select_recv_folder_wnd.h"

#include <chrono>
#include <mutex>

#include "common/text_utils.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/telemetry_helper.h"
#include "mainapp/windows/folder_tree.h"
#include "mainapp/windows/folder_tree_nodes.h"
#include "mainapp/windows/message_tips.h"
#include "mainapp/windows/recv_destination.h"
#include "mainapp/windows/window_fit.h"
#include "platform/disks/volume_table.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"
#include "platform/window/clock.h"
#include "platform/window/input.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_centering.h"
#include "zuruva/core/control_base.h"
#include "zuruva_find.h"

using namespace vq::win;
using vq::text::from_utf8;
using vq::text::to_utf8;

namespace {

constexpr uint32_t kPickerStyle = 0x86020000;

struct LayoutEntry {
  const char16_t* key;
  const char16_t* text_id;
  int layout;
};
constexpr LayoutEntry kLayouts[] = {
    {u"1", u"STRID_SELECT_FOLDER_PATH_TYPE", 0},
    {u"2", u"STRID_SELECT_FOLDER_TYPE_TYPE", 1},
    {u"3", u"STRID_SELECT_FOLDER_TILE_TYPE", 2},
};

std::mutex& SeamLock() {
  static std::mutex lock;
  return lock;
}
std::function<std::vector<RecvFolderPlace>()>& PlacesSeam() {
  static std::function<std::vector<RecvFolderPlace>()> places;
  return places;
}
std::shared_ptr<const vq::disks::Machine>& MachineSeam() {
  static std::shared_ptr<const vq::disks::Machine> machine;
  return machine;
}

void SendUsageEvent(const char16_t* subject, const char16_t* action) {
  const std::u16string prefix = VaultiqMainApp::GetInstance().GetUsageEventPrefix();
  TelemetryHelper::GetInstance().EvPrintSpecialLog(prefix + u"_" + subject + u"_" + action, u"");
}

void SetLabel(Hwnd hwnd, const char16_t* name, const std::u16string& text) {
  if (auto* label = zuruva::FindControlAs<zuruva::ILabel>(hwnd, name))
    label->SetText(text.c_str());
}

void Enable(Hwnd hwnd, const char16_t* name, bool enabled) {
  if (auto* control = zuruva::FindControlAs<zuruva::IControl>(hwnd, name))
    control->SetEnabled(enabled);
}

// Whether the folder lies on what the files come from: by the drive letter
// its path has, or by its device.
bool OnScannedMedium(const std::string& folder, const DestinationFacts& facts, const RecvFolderRequest& request) {
  const std::u16string drive_path = vq::disks::VolumeTable::instance().to_drive_path(folder);
  for (char16_t letter : request.letters) {
    if (!drive_path.empty() && drive_path.front() == letter)
      return true;
  }
  std::shared_ptr<const vq::disks::Machine> machine;
  {
    std::lock_guard lock(SeamLock());
    machine = MachineSeam();
  }
  if (!machine)
    machine = vq::disks::VolumeTable::instance().current();
  return machine && DestinationOnScannedMedium(*machine, facts.device, request.scanned);
}

// The home folder, then every mounted volume that is not locked.
std::vector<RecvFolderPlace> ListPlaces() {
  std::function<std::vector<RecvFolderPlace>()> seam;
  {
    std::lock_guard lock(SeamLock());
    seam = PlacesSeam();
  }
  if (seam)
    return seam();
  std::vector<RecvFolderPlace> places{{zuruva::GetLangText(u"STRID_SELECT_FOLDER_HOME"), vq::platform::home_folder()}};
  for (const FolderTreeDrive& drive : ListPickerDrives()) {
    if (!drive.locked && !drive.mount.empty())
      places.push_back({drive.name, drive.mount});
  }
  return places;
}

uint64_t NowMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(vq::win::current_clock().now()).count());
}

}  // namespace

void SetRecvFolderPlacesForTesting(std::function<std::vector<RecvFolderPlace>()> places) {
  std::lock_guard lock(SeamLock());
  PlacesSeam() = std::move(places);
}

void SetRecvFolderMachineForTesting(std::shared_ptr<const vq::disks::Machine> machine) {
  std::lock_guard lock(SeamLock());
  MachineSeam() = std::move(machine);
}

std::vector<RecvFolderPlace> SelectRecvFolderWnd::Places() { return ListPlaces(); }
uint64_t SelectRecvFolderWnd::NowMs() { return ::NowMs(); }

SelectRecvFolderWnd::SelectRecvFolderWnd(RecvFolderRequest request) : request_(std::move(request)) {}
SelectRecvFolderWnd::~SelectRecvFolderWnd() = default;

int SelectRecvFolderWnd::GetWndClassName(WndClass* wndclass) {
  wndclass->class_name = kSelectRecoveryFolderWindowClass;
  return 0;
}

void SelectRecvFolderWnd::OnStartMessage(Hwnd hwnd) {
  tinywin::OnStartMessage(hwnd);
  SendUsageEvent(u"selectRecoveryPath", u"view");
  template_.reset(
      dynamic_cast<zuruva::ControlBase*>(zuruva::CreateTreeNode(u"xml\\Views", u"SelectRecvFolderItem.xml")));
  SetLabel(hwnd, u"lb_size", FormatFileSize(request_.required));
  SetLabel(hwnd, u"lb_counts",
           vq::text::wformat(zuruva::GetLangText(u"STRID_FILE_COUNTS_PARAMS"), request_.file_count));
  const int layout = GlobalStateManager::GetInstance().GetRecvPathType();
  for (const LayoutEntry& entry : kLayouts) {
    if (entry.layout == layout)
      SetLabel(hwnd, u"btn_recv_type", zuruva::GetLangText(entry.text_id));
  }
  FitWindowToContent(hwnd);
  vq::win::center_window(hwnd);
  FillTree();
  Bind(u"btn_close", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { Close(false); });
  Bind(u"btn_cancel", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { Close(false); });
  Bind(u"btn_ok", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { OnOk(); });
  Bind(u"btn_new", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { OnNewFolder(); });
  Bind(u"btn_drive_fresh", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) {
    ShowFolderError(nullptr);
    FillTree();
  });
  Bind(u"btn_recv_type", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { ShowLayoutMenu(); });
  Bind(u"btn_rename_error_close", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { ShowFolderError(nullptr); });
  Bind(u"folder_tree", zuruva::EVENT_SELECT, [this](zuruva::_Msg*) { OnSelect(); });
  Bind(u"folder_tree", zuruva::EVENT_KEYDOWN, [this](zuruva::_Msg* msg) { OnTreeKey(msg); });
  if (auto* tree = zuruva::FindControlAs<zuruva::IControl>(hwnd, u"folder_tree"))
    tree->SetFocus();
}

LResult SelectRecvFolderWnd::HandleMessage(uint32_t message, WParam wparam, LParam, bool& handled) {
  if (message == WM_CANCEL_RECV_FOLDER) {
    Close(false);
    handled = true;
  } else if (message == WM_VDS_CHANGED) {
    OnVolumesChanged();
    handled = true;
  } else if (message == WM_KEYDOWN && wparam == VK_TAB && rename_target_ == nullptr) {
    static constexpr const char16_t* kOrder[] = {
        u"btn_rename_error_close", u"folder_tree", u"btn_recv_type", u"btn_new",
        u"btn_drive_fresh",        u"btn_cancel",  u"btn_ok"};
    MoveFocusAmong(hwnd_, kOrder, get_key_state(VK_SHIFT) < 0);
    handled = true;
  } else if (message == WM_KEYDOWN && wparam == VK_ESCAPE) {
    // Escape ends a rename first, then the picker.
    if (rename_target_ != nullptr) {
      CancelRename();
    } else {
      Close(false);
    }
    handled = true;
  }
  return 0;
}

// A volume came or went: the tree is rebuilt only when the user asks.
void SelectRecvFolderWnd::OnVolumesChanged() {
  ShowFolderError(nullptr);
  if (!is_window_enabled(hwnd_))
    return;
  MessageTipsParam param(zuruva::GetLangText(u"STRUD_RETURN"), zuruva::GetLangText(u"STRID_REFRESH"),
                         zuruva::GetLangText(u"STRID_DRIVE_CHANGED"));
  param.icon = kTipsIconYellowWarning;
  if (ShowMessageTips(hwnd_, param) == kTipsResultOk)
    FillTree();
}

void SelectRecvFolderWnd::Choose(const std::string& folder) {
  chosen_ = folder;
  while (chosen_.size() > 1 && chosen_.back() == '/')
    chosen_.pop_back();
  Enable(hwnd_, u"btn_new", !chosen_.empty());
  if (chosen_.empty()) {
    acceptable_ = false;
    SetLabel(hwnd_, u"lb_dest_info", u"");
    Enable(hwnd_, u"btn_ok", false);
    return;
  }
  ShowProblem();
}

// The line under the tree: the selected folder's free space, or why it
// cannot be used (then OK stays off).
void SelectRecvFolderWnd::ShowProblem() {
  const DestinationFacts facts = ReadDestinationFacts(chosen_);
  const DestinationProblem problem = CheckDestination(facts, request_.required);
  acceptable_ = problem == DestinationProblem::none;
  std::u16string text;
  switch (problem) {
    case DestinationProblem::not_folder:
    case DestinationProblem::not_writable: text = zuruva::GetLangText(u"STRID_SELECT_FOLDER_NOT_WRITABLE"); break;
    case DestinationProblem::no_space:
      text = vq::text::wformat(zuruva::GetLangText(u"STRID_SELECT_FOLDER_NO_SPACE"), FormatFileSize(request_.required),
                               FormatFileSize(facts.available), FormatFileSize(facts.reserve));
      break;
    case DestinationProblem::none:
      if (facts.space_known)
        text = FreeSpaceText(facts.available);
      break;
  }
  if (auto* info = zuruva::FindControlAs<zuruva::ILabel>(hwnd_, u"lb_dest_info")) {
    info->SetText(text.c_str());
    info->ApplyTheme(acceptable_ ? u"theme_text_secondary" : u"theme_select_folder_info");
  }
  Enable(hwnd_, u"btn_ok", acceptable_);
}

void SelectRecvFolderWnd::OnOk() {
  if (chosen_.empty())
    return;
  SendUsageEvent(u"recoveryConfirm", u"click");
  // The folder is checked again: it may have filled up or gone meanwhile.
  ShowProblem();
  if (!acceptable_)
    return;
  if (OnScannedMedium(chosen_, ReadDestinationFacts(chosen_), request_)) {
    MessageTipsParam param(zuruva::GetLangText(u"STRID_SAVE_CONTIN"), zuruva::GetLangText(u"STRID_CHANGE_PATH"),
                           zuruva::GetLangText(u"STRID_ADVICE_CHANGE_PATH"));
    param.icon = kTipsIconYellowWarning;
    if (ShowMessageTips(hwnd_, param) != kTipsResultCancel)
      return;
  }
  Close(true);
}

void SelectRecvFolderWnd::ShowLayoutMenu() {
  auto* button = zuruva::FindControlAs<zuruva::ILabel>(hwnd_, u"btn_recv_type");
  if (button == nullptr)
    return;
  zuruva::IMenuBox* menu = zuruva::CreateMenu(u"xml/Menu", u"DropListMenu.xml", nullptr, hwnd_);
  if (menu == nullptr)
    return;
  zuruva::Rect place;
  button->GetPos(&place, true);
  int height = 0;
  for (size_t i = 0; i < std::size(kLayouts); ++i) {
    zuruva::IBox* item = zuruva::CreateMenuItem(u"xml/Menu", u"DropListMenuItemEx.xml");
    if (item == nullptr)
      continue;
    item->SetName(kLayouts[i].key);
    item->SetWidth(place.right - place.left);
    if (auto* text = dynamic_cast<zuruva::ILabel*>(item->FindControl(u"menu_item_text_lb")))
      text->SetText(zuruva::GetLangText(kLayouts[i].text_id).c_str());
    const bool last = i + 1 == std::size(kLayouts);
    const zuruva::Rect margin{0, 5, 0, last ? 5 : 0};
    item->SetMargin(&margin);
    height += item->GetHeight() + 5;
    menu->Add(item);
  }
  Point corner{place.left, place.top - height - 10};
  client_to_screen(hwnd_, &corner);
  const std::u16string chosen = zuruva::TrackMenu(menu, 0, corner.x, corner.y, hwnd_, 0);
  for (const LayoutEntry& entry : kLayouts) {
    if (chosen != entry.key)
      continue;
    button->SetText(zuruva::GetLangText(entry.text_id).c_str());
    GlobalStateManager::GetInstance().SetRecvPathType(entry.layout);
    GlobalStateManager::GetInstance().PostRecvPathTypeToPreview(entry.layout);
  }
}

void SelectRecvFolderWnd::Close(bool keep) {
  result_ = keep && !chosen_.empty() ? from_utf8(chosen_ == "/" ? chosen_ : chosen_ + "/") : std::u16string();
  post_message(hwnd_, WM_CLOSE, 0, 0);
}

std::u16string ShowSelectRecvFolder(Hwnd owner, const RecvFolderRequest& request) {
  SelectRecvFolderWnd picker(request);
  const Hwnd hwnd = zuruva::CreateWindowFromXml(u"xml/Wnd", u"SelectRecvFolderWnd.xml", &picker, owner, u"",
                                                kPickerStyle, 0, nullptr);
  if (!hwnd)
    return {};
  RunModalLoop(hwnd);
  if (is_window(hwnd))
    destroy_window(hwnd);
  return picker.ResultPath();
}
