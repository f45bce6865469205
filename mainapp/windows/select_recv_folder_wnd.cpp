#include "mainapp/windows/select_recv_folder_wnd.h"

#include <mutex>

#include "common/text_utils.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/telemetry_helper.h"
#include "mainapp/windows/message_tips.h"
#include "mainapp/windows/recv_destination.h"
#include "mainapp/windows/window_fit.h"
#include "mainapp/windows/window_placement.h"
#include "platform/desktop/modal_folder_pick.h"
#include "platform/disks/volume_table.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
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
std::function<vq::platform::FolderPickResult()>& ChooserSeam() {
  static std::function<vq::platform::FolderPickResult()> chooser;
  return chooser;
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

}  // namespace

void SetRecvFolderChooserForTesting(std::function<vq::platform::FolderPickResult()> chooser) {
  std::lock_guard lock(SeamLock());
  ChooserSeam() = std::move(chooser);
}

void SetRecvFolderMachineForTesting(std::shared_ptr<const vq::disks::Machine> machine) {
  std::lock_guard lock(SeamLock());
  MachineSeam() = std::move(machine);
}

int SelectRecvFolderWnd::GetWndClassName(WndClass* wndclass) {
  wndclass->class_name = kSelectRecoveryFolderWindowClass;
  return 0;
}

void SelectRecvFolderWnd::OnStartMessage(Hwnd hwnd) {
  tinywin::OnStartMessage(hwnd);
  SendUsageEvent(u"selectRecoveryPath", u"view");
  SetLabel(hwnd, u"lb_size", FormatFileSize(request_.required));
  SetLabel(hwnd, u"lb_counts",
           vq::text::wformat(zuruva::GetLangText(u"STRID_FILE_COUNTS_PARAMS"), request_.file_count));
  const int layout = GlobalStateManager::GetInstance().GetRecvPathType();
  for (const LayoutEntry& entry : kLayouts) {
    if (entry.layout == layout)
      SetLabel(hwnd, u"btn_recv_type", zuruva::GetLangText(entry.text_id));
  }
  Enable(hwnd, u"btn_ok", false);
  FitWindowToContent(hwnd);
  CenterWindow(hwnd);
  Bind(u"btn_close", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { Close(false); });
  Bind(u"btn_cancel", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { Close(false); });
  Bind(u"btn_ok", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { OnOk(); });
  Bind(u"btn_browse", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { OnBrowse(); });
  Bind(u"btn_recv_type", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { ShowLayoutMenu(); });
  if (auto* browse = zuruva::FindControlAs<zuruva::IControl>(hwnd, u"btn_browse"))
    browse->SetFocus();
}

LResult SelectRecvFolderWnd::HandleMessage(uint32_t message, WParam, LParam, bool& handled) {
  if (message == WM_CANCEL_RECV_FOLDER) {
    Close(false);
    handled = true;
  } else if (message == WM_VDS_CHANGED && !chosen_.empty()) {
    // The chosen folder's volume may have gone or come back.
    Choose(chosen_);
    handled = true;
  }
  return 0;
}

void SelectRecvFolderWnd::OnBrowse() {
  std::function<vq::platform::FolderPickResult()> seam;
  {
    std::lock_guard lock(SeamLock());
    seam = ChooserSeam();
  }
  vq::platform::FolderPickResult picked;
  if (seam) {
    picked = seam();
  } else {
    auto chooser = vq::platform::make_desktop_folder_picker();
    vq::platform::FolderPickRequest request;
    request.title = to_utf8(zuruva::GetLangText(u"STRID_SELECT_FOLDER_PICK_TITLE"));
    request.start_folder = chosen_;
    picked = vq::platform::pick_folder_modal(*chooser, request, hwnd_);
  }
  if (picked.status == vq::platform::FolderPickStatus::chosen)
    Choose(picked.folder);
}

void SelectRecvFolderWnd::Choose(const std::string& folder) {
  chosen_ = folder;
  while (chosen_.size() > 1 && chosen_.back() == '/')
    chosen_.pop_back();
  SetLabel(hwnd_, u"lb_dest_path", from_utf8(chosen_));
  if (auto* path = zuruva::FindControlAs<zuruva::IControl>(hwnd_, u"lb_dest_path"))
    path->SetToolTipText(from_utf8(chosen_).c_str());
  ShowProblem();
}

// The line under the path: the free space, or why the folder cannot be
// used (then OK stays off).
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
                               FormatFileSize(facts.available));
      break;
    case DestinationProblem::none:
      if (facts.space_known) {
        const std::u16string blank = InterfaceSeparatesWords() ? u" " : u"";
        text = FormatFileSize(facts.available) + blank + zuruva::GetLangText(u"STRID_USEABLE");
      }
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
