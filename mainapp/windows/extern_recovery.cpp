#include "mainapp/windows/extern_recovery.h"

#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/merrow_manager.h"
#include "mainapp/windows/function_tab.h"
#include "mainapp/windows/main_wnd.h"
#include "platform/text/wformat.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/lang_table.h"

MainWndExternRecovery::MainWndExternRecovery(zuruva::tinywin* wnd) : wnd_(wnd) {}

bool MainWndExternRecovery::Init(zuruva::IBox* container) {
  if (wnd_ == nullptr || container == nullptr)
    return false;
  root_ = zuruva::LoadXml(u"xml/MainWnd/MainWndExternRecovery.xml");
  if (root_ == nullptr)
    return false;
  if (!container->Add(root_)) {
    root_ = nullptr;
    return false;
  }
  if (auto* tab = root_->FindTabBox(u"extern_drive_tab"); tab != nullptr)
    tab->SelectItem(u"no_extern");
  if (zuruva::IBox* empty = root_->FindBox(u"no_extern"); empty != nullptr) {
    if (zuruva::IBox* view = zuruva::LoadXml(u"xml/Views/NoResultView.xml"); view != nullptr && !empty->AddAt(view, 0))
      delete dynamic_cast<zuruva::ControlBase*>(view);
  }
  BindCommandClick(wnd_, root_, u"btn_drive_fresh", CMD_REFRESH_DISKS);
  BindCommandClick(wnd_, root_, u"btn_not_find", CMD_REFRESH_DISKS);
  BindCommandClick(wnd_, root_, u"btn_close_trim", CMD_DISABLE_TRIM);
  Reload();
  return true;
}

void MainWndExternRecovery::Reload() {
  if (root_ == nullptr)
    return;
  MerrowManager& model = MerrowManager::GetInstance();
  RecoveryItemList entries = model.GetExternalVolumes();
  const RecoveryItemList lost = model.GetExternalLostVolumes();
  entries.insert(entries.end(), lost.begin(), lost.end());
  if (auto* tab = root_->FindTabBox(u"extern_drive_tab"); tab != nullptr)
    tab->SelectItem(entries.empty() ? u"no_extern" : u"find_extern");
  if (zuruva::ILabel* label = root_->FindLabel(u"extern_disk_drive_lb"); label != nullptr) {
    const std::u16string text =
        vq::text::wformat(zuruva::GetLangText(u"STRID_EXTERN_RECOVERY_DISK_DRIVE"), static_cast<int>(entries.size()));
    label->SetText(text.c_str());
  }
  zuruva::IBox* tiles = root_->FindBox(u"extern_disk_driver_container");
  if (tiles == nullptr)
    return;
  // The box owns the tiles' roots: empty it before the items go.
  tiles->RemoveAll();
  items_.clear();
  for (const std::shared_ptr<RecoveryItemInfo>& info : entries) {
    auto item = std::make_unique<RecoveryDriveItem>(wnd_, info);
    if (item->GetRoot() != nullptr && tiles->Add(item->GetRoot()))
      item->Adopted();
    item->SetFocusHook(
        [this](zuruva::IControl* tile) { ScrollControlIntoView(root_->FindControl(u"find_extern"), tile); });
    items_.push_back(std::move(item));
  }
}

void MainWndExternRecovery::RefreshTrimTip() {
  if (root_ == nullptr)
    return;
  if (zuruva::IControl* row = root_->FindControl(u"ssd_trim_extern"); row != nullptr)
    row->SetVisible(GlobalStateManager::GetInstance().IsSsdTrimOn());
}
