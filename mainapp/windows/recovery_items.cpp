#include "mainapp/windows/recovery_items.h"

#include <algorithm>
#include <utility>

#include "common/app_paths.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/telemetry_helper.h"
#include "platform/text/wformat.h"
#include "platform/window/message_queue.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/events.h"
#include "zuruva/core/lang_table.h"

namespace {

constexpr const char16_t* kIconThemes[] = {
    u"theme_local_recovery_recycle_bin_icon", u"theme_local_recovery_bitlocker_icon",
    u"theme_local_recovery_desktop_icon",     u"theme_local_recovery_folder_icon",
    u"theme_local_recovery_normal_icon",      u"theme_local_recovery_boot_icon",
    u"theme_local_recovery_lost_icon",
};

void SetLabel(zuruva::IBox* root, const char16_t* name, const std::u16string& text) {
  if (zuruva::ILabel* label = root->FindLabel(name); label != nullptr)
    label->SetText(text.c_str());
}

}  // namespace

double UsagePercent(int64_t used, int64_t total) {
  // A region or locked volume the model could not size has no total, and a
  // damaged model may claim more used than there is.
  if (total <= 0 || used <= 0)
    return 0;
  const double percent =
      static_cast<double>(static_cast<uint64_t>(used)) / static_cast<double>(static_cast<uint64_t>(total)) * 100.0;
  return std::min(percent, 100.0);
}

std::u16string UsageText(const RecoveryItemInfo& info) {
  if (info.GetKind() == kRecoveryItemBitLockerLocked)
    return info.GetTotalSizeText();
  return info.GetUsedSizeText() + u"/" + info.GetTotalSizeText();
}

RecoveryBaseItem::RecoveryBaseItem(zuruva::tinywin* wnd, std::shared_ptr<RecoveryItemInfo> info)
    : wnd_(wnd), info_(std::move(info)) {}

RecoveryBaseItem::~RecoveryBaseItem() {
  // The window outlives its tiles: a later control at the same address must
  // not reach this item.
  if (bound_ != nullptr) {
    for (const int code : {zuruva::EVENT_MOUSEENTER, zuruva::EVENT_MOUSELEAVE, zuruva::EVENT_CLICK})
      wnd_->BindControl(bound_, code, nullptr);
  }
  // A tile never added to a box is still ours.
  if (!adopted_)
    delete dynamic_cast<zuruva::ControlBase*>(root_);
}

bool RecoveryBaseItem::Load(const char16_t* layout) {
  if (wnd_ == nullptr || !info_)
    return false;
  root_ = zuruva::LoadXml(layout);
  return root_ != nullptr;
}

void RecoveryBaseItem::SetIcon(zuruva::IControl* icon, int kind) {
  if (icon == nullptr || kind < 0 || kind >= static_cast<int>(std::size(kIconThemes)))
    return;
  icon->ApplyTheme(kIconThemes[kind]);
}

void RecoveryBaseItem::ShowHoverTips(bool show) {
  if (root_ == nullptr)
    return;
  if (zuruva::IControl* strip = root_->FindControl(u"recovery_item_hover_tips"); strip != nullptr)
    strip->SetVisible(show);
}

void RecoveryBaseItem::BindEvents(std::function<void()> on_click) {
  zuruva::IControl* box = root_->FindControl(u"recovery_item");
  if (box == nullptr)
    box = root_;
  bound_ = box;
  wnd_->BindControl(box, zuruva::EVENT_MOUSEENTER, [this](zuruva::_Msg*) { ShowHoverTips(true); });
  wnd_->BindControl(box, zuruva::EVENT_MOUSELEAVE, [this](zuruva::_Msg*) { ShowHoverTips(false); });
  wnd_->BindControl(box, zuruva::EVENT_CLICK, [on_click = std::move(on_click)](zuruva::_Msg*) { on_click(); });
}

RecoveryDriveItem::RecoveryDriveItem(zuruva::tinywin* wnd, std::shared_ptr<RecoveryItemInfo> info)
    : RecoveryBaseItem(wnd, std::move(info)) {
  if (!Load(u"xml/Views/RecoveryDriveItem.xml"))
    return;
  // The key finds the entry again in the model the click reaches.
  root_->SetDataId(info_->GetKey().c_str());
  SetIcon(root_->FindControl(u"recovery_item_icon"), info_->GetKind());
  if (zuruva::IControl* tips = root_->FindControl(u"recovery_item_tips"); tips != nullptr) {
    tips->SetVisible(info_->GetKind() == kRecoveryItemLostRegion);
    // Where the lost-partition description is read: the tile's own tooltip
    // stays its name.
    tips->SetToolTipText(zuruva::GetLangText(u"STRID_LOST_VOLUME_DES").c_str());
  }
  SetLabel(root_, u"recovery_item_name", info_->GetName());
  root_->SetToolTipText(info_->GetName().c_str());
  SetLabel(root_, u"recovery_item_used_des", UsageText(*info_));
  if (zuruva::IProgress* bar = root_->FindProgress(u"recovery_item_used"); bar != nullptr)
    bar->SetValue(UsagePercent(info_->GetUsedSize(), info_->GetTotalSize()));
  BindEvents([this] { OnClick(); });
}

void RecoveryDriveItem::OnClick() {
  const std::u16string key = root_->GetDataId() != nullptr ? root_->GetDataId() : u"";
  vq::win::send_message(wnd_->GetHwnd(), WM_START_SCAN_WITH_KEY, 0, reinterpret_cast<vq::win::LParam>(key.c_str()));
}

RecoveryFastItem::RecoveryFastItem(zuruva::tinywin* wnd, std::shared_ptr<RecoveryItemInfo> info)
    : RecoveryBaseItem(wnd, std::move(info)) {
  if (!Load(u"xml/Views/RecoveryFastItem.xml"))
    return;
  SetIcon(root_->FindControl(u"recovery_item_icon"), info_->GetKind());
  SetLabel(root_, u"recovery_item_name", info_->GetName());
  root_->SetToolTipText(info_->GetName().c_str());
  if (info_->GetKind() == kRecoveryItemFolder)
    SetLabel(root_, u"lb_behavior", zuruva::GetLangText(u"STRID_LOCAL_SELECT_PATH"));
  BindEvents([this] { OnClick(); });
}

void RecoveryFastItem::AppendScanName(const char16_t* scan) {
  VaultiqMainApp& app = VaultiqMainApp::GetInstance();
  app.SetUsageEventPrefix(app.GetUsageEventPrefix() + vq::text::wformat(u"_%s", scan));
  TelemetryHelper::GetInstance().EvPrintSpecialLog(vq::text::wformat(u"%s_%s", app.GetUsageEventPrefix(), u"click"),
                                                   u"");
}

void RecoveryFastItem::OnClick() {
  const std::u16string& key = info_->GetKey();
  if (key == u"recycle_bin") {
    AppendScanName(u"scanRecycleBin");
    vq::win::send_message(wnd_->GetHwnd(), WM_START_SCAN_WITH_PARAM, 0, 0);
  } else if (key == u"desktop") {
    AppendScanName(u"scanDesktop");
    const std::u16string path = GetDesktopFolder() + u"/";
    vq::win::send_message(wnd_->GetHwnd(), WM_START_SCAN_WITH_PARAM, 2,
                          reinterpret_cast<vq::win::LParam>(path.c_str()));
  }
  // "folder" runs the scan-folder picker, which is not built yet.
}
