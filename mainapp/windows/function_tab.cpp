#include "mainapp/windows/function_tab.h"

#include <cstdint>
#include <utility>

#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/merrow_manager.h"
#include "mainapp/scancore/telemetry_helper.h"
#include "mainapp/windows/main_wnd.h"
#include "platform/device/device_map.h"
#include "platform/text/wformat.h"
#include "zuruva/core/events.h"
#include "zuruva/core/lang_table.h"

namespace {

struct ModeRow {
  const char16_t* tab;
  int mode;  // -1: the external page
  const char16_t* prefix;
  const char16_t* title;
};

constexpr ModeRow kModes[] = {
    {u"delete_recovery_item", kPageDeletedFiles, u"modeDeletedFile", u"STRID_LOCAL_RECOVERY_TITLE"},
    {u"format_recovery_item", kPageFormat, u"modeFormat", u"STRID_FORMAT_RECOVERY_TITLE"},
    {u"recycle_recovery_item", kPageRecycleBin, u"modeEmptyRecycleBin", u"STRID_RECYCLE_RECOVERY_TITLE"},
    {u"part_recovery_item", kPageLostPartition, u"modeLostPartition", u"STRID_LOSTPART_RECOVERY_TITLE"},
    {u"deep_recovery_item", kPageDeepScan, u"modeDeepScan", u"STRID_DEEPSCAN_RECOVERY_TITLE"},
    {u"external_recovery_item", -1, u"modeUsbSdCard", u"STRID_EXTERN_RECOVERY_TITLE"},
};

const ModeRow* FindMode(std::u16string_view tab) {
  for (const ModeRow& row : kModes)
    if (tab == row.tab)
      return &row;
  return nullptr;
}

const ModeRow& RowOf(RecoveryPageMode mode) {
  for (const ModeRow& row : kModes)
    if (row.mode == mode)
      return row;
  return kModes[0];
}

// The volumes of no disk of this machine (an image mapped to a letter,
// whose disk number comes from the letter) and of a device whose number
// could not be read go under "Other Drives", not "Disk -1" or "Disk 1003".
bool OtherDrive(int number) { return number < 0 || number >= vq::device::kLetterDiskBase; }

std::u16string DiskTitle(int number) {
  if (OtherDrive(number))
    return zuruva::GetLangText(u"STRID_LOCAL_RECOVERY_OTHER_DRIVES");
  return vq::text::wformat(zuruva::GetLangText(u"STRID_LOCAL_RECOVERY_DRIVE_ITEM"), number);
}

}  // namespace

void BindCommandClick(zuruva::tinywin* wnd, zuruva::IBox* root, const char16_t* name, int command) {
  zuruva::IControl* control = root->FindControl(name);
  if (control == nullptr)
    return;
  wnd->BindControl(control, zuruva::EVENT_CLICK,
                   [root, command](zuruva::_Msg*) { root->SendNotify(NOTIFY_RUN_COMMAND, command, 0); });
}

MainWndLocalRecovery::MainWndLocalRecovery(zuruva::tinywin* wnd, RecoveryPageMode mode) : wnd_(wnd), mode_(mode) {}

bool MainWndLocalRecovery::Init(zuruva::IBox* container) {
  if (container == nullptr)
    return false;
  root_ = zuruva::LoadXml(u"xml/MainWnd/MainWndLocalRecovery.xml");
  if (root_ == nullptr)
    return false;
  if (!container->Add(root_)) {
    root_ = nullptr;
    return false;
  }
  SetDriveCount(0);
  BindCommandClick(wnd_, root_, u"btn_drive_fresh", CMD_REFRESH_DISKS);
  BindCommandClick(wnd_, root_, u"btn_close_trim", CMD_DISABLE_TRIM);
  if (zuruva::ILabel* title = root_->FindLabel(u"local_recovery_title"); title != nullptr)
    title->SetText(zuruva::GetLangText(RowOf(mode_).title).c_str());
  Reload();
  return true;
}

void MainWndLocalRecovery::Reload() {
  if (root_ == nullptr)
    return;
  zuruva::IBox* list = root_->FindBox(u"drive_list_container");
  if (list == nullptr || root_->FindBox(u"fast_container") == nullptr)
    return;
  // The boxes own the tiles' roots: empty them before the items go.
  list->RemoveAll();
  root_->FindBox(u"fast_container")->RemoveAll();
  items_.clear();
  BuildFastList();
  BuildDriveList();
}

void MainWndLocalRecovery::BuildFastList() {
  zuruva::IBox* fast = root_->FindBox(u"fast_container");
  if (mode_ != kPageDeletedFiles && mode_ != kPageRecycleBin) {
    fast->SetVisible(false);
    if (zuruva::IControl* label = root_->FindControl(u"fast_container_label"); label != nullptr)
      label->SetVisible(false);
    return;
  }
  for (const std::shared_ptr<RecoveryItemInfo>& info : MerrowManager::GetInstance().GetFastItems()) {
    if (mode_ == kPageRecycleBin && info->GetKind() != kRecoveryItemDesktop)
      continue;
    auto item = std::make_unique<RecoveryFastItem>(wnd_, info);
    if (item->GetRoot() != nullptr && fast->Add(item->GetRoot()))
      item->Adopted();
    item->SetFocusHook(
        [this](zuruva::IControl* tile) { ScrollControlIntoView(root_->FindControl(u"drive_scroll"), tile); });
    items_.push_back(std::move(item));
  }
}

void MainWndLocalRecovery::BuildDriveList() {
  MerrowManager& model = MerrowManager::GetInstance();
  RecoveryItemList entries = model.GetLocalVolumes();
  if (mode_ == kPageLostPartition || mode_ == kPageDeepScan) {
    RecoveryItemList lost = model.GetLocalLostVolumes();
    entries.insert(entries.end(), lost.begin(), lost.end());
  }
  SetDriveCount(entries.size());
  // Disk numbers in ascending unsigned order, so a disk the model could not
  // number (-1) comes last.
  const std::map<std::u16string, int> disk_map = model.GetDiskMap();
  std::map<uint32_t, std::vector<RecoveryBaseItem*>> by_disk;
  for (const std::shared_ptr<RecoveryItemInfo>& info : entries) {
    const auto disk = disk_map.find(info->GetDiskId());
    if (disk == disk_map.end())
      continue;  // counted, not shown
    items_.push_back(std::make_unique<RecoveryDriveItem>(wnd_, info));
    items_.back()->SetFocusHook(
        [this](zuruva::IControl* tile) { ScrollControlIntoView(root_->FindControl(u"drive_scroll"), tile); });
    const int number = OtherDrive(disk->second) ? -1 : disk->second;
    by_disk[static_cast<uint32_t>(number)].push_back(items_.back().get());
  }
  zuruva::IBox* list = root_->FindBox(u"drive_list_container");
  zuruva::IBox* templ = root_->FindBox(u"drive_list_container1");
  zuruva::IControl* title_source = templ != nullptr ? templ->FindControl(u"drive_item_title") : nullptr;
  zuruva::IControl* tiles_source = templ != nullptr ? templ->FindControl(u"driver_item_container") : nullptr;
  if (title_source == nullptr || tiles_source == nullptr)
    return;
  bool first = true;
  for (const auto& [number, items] : by_disk) {
    auto* title = dynamic_cast<zuruva::IBox*>(zuruva::CloneControl(title_source));
    auto* tiles = dynamic_cast<zuruva::IBox*>(zuruva::CloneControl(tiles_source));
    if (title == nullptr || tiles == nullptr || !list->Add(title) || !list->Add(tiles))
      return;
    if (zuruva::ILabel* label = title->FindLabel(u"drive_item_lb"); label != nullptr)
      label->SetText(DiskTitle(static_cast<int>(number)).c_str());
    for (RecoveryBaseItem* item : items) {
      if (item->GetRoot() == nullptr || !tiles->Add(item->GetRoot()))
        continue;
      item->Adopted();
      if (first) {
        // The first volume looks pointed at until the mouse leaves it.
        if (zuruva::IControl* box = item->GetRoot()->FindControl(u"recovery_item"); box != nullptr)
          box->SetState(1);
        item->ShowHoverTips(true);
        first = false;
      }
    }
  }
}

void MainWndLocalRecovery::SetDriveCount(size_t count) {
  if (zuruva::ILabel* label = root_->FindLabel(u"disk_drive_lb"); label != nullptr) {
    const std::u16string text =
        vq::text::wformat(zuruva::GetLangText(u"STRID_LOCAL_RECOVERY_DISK_DRIVE"), static_cast<int>(count));
    label->SetText(text.c_str());
  }
}

void MainWndLocalRecovery::RefreshTrimTip() {
  if (root_ == nullptr)
    return;
  if (zuruva::IControl* row = root_->FindControl(u"ssd_trim_local"); row != nullptr)
    row->SetVisible(GlobalStateManager::GetInstance().IsSsdTrimOn());
}

MainWndFunctionTab::MainWndFunctionTab(zuruva::tinywin* wnd) : wnd_(wnd) {}

bool MainWndFunctionTab::Init(zuruva::IBox* container) {
  if (container == nullptr)
    return false;
  root_ = zuruva::LoadXml(u"xml/MainWnd/MainWndFunctionTab.xml");
  if (root_ == nullptr)
    return false;
  if (!container->Add(root_)) {
    root_ = nullptr;
    return false;
  }
  tab_ = root_->FindTabBox(u"function_tab");
  return true;
}

void MainWndFunctionTab::SwitchTab(const std::u16string& name) {
  const ModeRow* row = FindMode(name);
  if (row == nullptr || root_ == nullptr)
    return;
  if (tab_ != nullptr)
    tab_->SelectItem(name.c_str());
  GlobalStateManager::GetInstance().SetDeepRecoveryMode(row->mode == kPageDeepScan);
  VaultiqMainApp& app = VaultiqMainApp::GetInstance();
  app.SetSecondText(u"");
  app.SetUsageEventPrefix(row->prefix);
  TelemetryHelper::GetInstance().EvPrintSpecialLog(vq::text::wformat(u"%s_%s", app.GetUsageEventPrefix(), u"view"),
                                                   u"");
  if (row->mode < 0 && !extern_page_) {
    extern_page_ = std::make_unique<MainWndExternRecovery>(wnd_);
    if (extern_page_->Init(root_->FindBox(name.c_str())))
      PageBuilt(extern_page_->Root());
    extern_page_->RefreshTrimTip();
  } else if (row->mode >= 0 && local_pages_.find(name) == local_pages_.end()) {
    auto page = std::make_unique<MainWndLocalRecovery>(wnd_, static_cast<RecoveryPageMode>(row->mode));
    if (page->Init(root_->FindBox(name.c_str())))
      PageBuilt(page->Root());
    page->RefreshTrimTip();
    local_pages_[name] = std::move(page);
  }
  current_ = name;
}

// A page's commands reach the main window.
void MainWndFunctionTab::PageBuilt(zuruva::IBox* page_root) {
  if (auto* main = dynamic_cast<MainWnd*>(wnd_); main != nullptr && page_root != nullptr)
    main->BindRunCommand(page_root);
}

void MainWndFunctionTab::ReloadPages() {
  for (const auto& [name, page] : local_pages_)
    page->Reload();
  if (extern_page_)
    extern_page_->Reload();
}

void MainWndFunctionTab::RefreshTrimTips() {
  for (const auto& [name, page] : local_pages_)
    page->RefreshTrimTip();
  if (extern_page_)
    extern_page_->RefreshTrimTip();
}

bool MainWndFunctionTab::IsRecycleMode() const { return current_ == u"recycle_recovery_item"; }

MainWndLocalRecovery* MainWndFunctionTab::LocalPage(const std::u16string& name) const {
  const auto found = local_pages_.find(name);
  return found == local_pages_.end() ? nullptr : found->second.get();
}
