#include "mainapp/windows/scan_result_page.h"

#include "common/log_writer.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/scan_state.h"
#include "mainapp/scancore/telemetry_helper.h"
#include "mainapp/windows/main_wnd.h"
#include "mainapp/windows/message_tips.h"
#include "mainapp/windows/scan_page.h"
#include "mainapp/windows/scan_page_support.h"
#include "platform/text/wformat.h"
#include "platform/window/message_queue.h"
#include "zuruva/core/events.h"
#include "zuruva/core/lang_table.h"

namespace {

constexpr uint32_t kImageCategory = 6;

void Trace(const char16_t* where, const char16_t* text) { WriteLog(kLogTrace, where, __LINE__, u"%s", text); }

}  // namespace

MainWndScanResult::MainWndScanResult() = default;
MainWndScanResult::~MainWndScanResult() = default;

bool MainWndScanResult::Init(zuruva::tinywin* wnd, zuruva::IBox* container) {
  root_ = LoadPartLayout(container, u"xml/MainWnd/MainWndScanResult.xml");
  if (wnd == nullptr || root_ == nullptr)
    return false;
  wnd_ = wnd;
  container_ = container;
  InitViews();
  initCallback();
  return true;
}

void MainWndScanResult::InitViews() {
  type_box_ = root_->FindBox(u"file_type_result");
  path_box_ = root_->FindBox(u"file_path_result");
  deep_guide_ = root_->FindBox(u"scan_deep_guide");
  btn_deep_scan_ = root_->FindButton(u"btn_deep_scan");
  btn_volume_scan_ = root_->FindButton(u"btn_volume_scan");
  result_tab_ = root_->FindTabBox(u"scan_result_tab");
  if (zuruva::IBox* scanning = root_->FindBox(u"scanning"); scanning != nullptr)
    LoadPartLayout(scanning, u"xml/Views/FileResultScanning.xml");
}

void MainWndScanResult::initCallback() {
  wnd_->Bind(u"btn_deep_scan", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { OnDeepScanClick(); });
  wnd_->Bind(u"btn_recovery", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { OnRecoveryClick(); });
  wnd_->Bind(u"btn_volume_scan", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { OnVolumeScanClick(); });
}

void MainWndScanResult::PassSelectInfo(zuruva::IControl* view_root, int code) {
  if (view_root == nullptr || wnd_ == nullptr)
    return;
  wnd_->BindControl(view_root, code,
                    [this, code](zuruva::_Msg* msg) { root_->SendNotify(code, msg->wparam, msg->lparam); });
}

int MainWndScanResult::CurrentPage() const { return result_tab_ != nullptr ? result_tab_->GetCurSel() : -1; }

void MainWndScanResult::ScanStateRefreshNotify(int state) {
  WriteLog(kLogTrace, u"MainWndScanResult::ScanStateRefreshNotify", __LINE__, u"%s", ScanStateName(state));
  switch (state) {
    case ScanState_ScanFinish:
      SendFinishEvent();
      ShowDeepScanGuide(true);
      break;
    case ScanState_Finish:
      SendFinishEvent();
      ShowDeepScanGuide(GlobalStateManager::GetInstance().GetScanKind() == 2);
      break;
    case ScanState_No:
      if (result_tab_ != nullptr)
        result_tab_->SelectItem(u"scanning");
      break;
    case ScanState_DeepScanning:
    case ScanState_Scanning:
    case ScanState_Pause:
    case ScanState_Stop: HideDeepScanGuide(); break;
    default: break;
  }
  if (state == ScanState_ScanFinish || state == ScanState_Finish || state == ScanState_Stop) {
    if (CurrentPage() == kResultPageScanning)
      result_tab_->SelectItem(u"scanno");
    return;
  }
  HideDeepScanGuide();
}

void MainWndScanResult::HideDeepScanGuide() {
  if (deep_guide_ != nullptr && btn_deep_scan_ != nullptr && btn_volume_scan_ != nullptr)
    deep_guide_->SetVisible(false);
}

void MainWndScanResult::ShowDeepScanGuide(bool show) {
  if (deep_guide_ == nullptr || btn_deep_scan_ == nullptr || btn_volume_scan_ == nullptr)
    return;
  if (show) {
    const GlobalStateManager& state = GlobalStateManager::GetInstance();
    switch (state.GetScanKind()) {
      case 0: show = false; break;
      case 1:
      case 3:
        if (state.IsDeepRecoveryMode()) {
          // The answer goes to the engine now (so no finish box comes);
          // the deep-scanning state follows once every observer has heard
          // of the end of the quick pass, which would else come after it.
          StartDeepScan(false);
          ThreadPool::PostTask(ThreadSlot::UI, [] {
            if (ScanPage* page = CurrentScanPage(); page != nullptr && page->result != nullptr)
              page->result->EnterDeepScanning();
          });
          show = false;
        } else {
          btn_deep_scan_->SetVisible(true);
          btn_volume_scan_->SetVisible(false);
        }
        break;
      case 2:
        btn_deep_scan_->SetVisible(false);
        btn_volume_scan_->SetVisible(true);
        break;
      default: break;
    }
  }
  deep_guide_->SetVisible(show);
}

void MainWndScanResult::SendFinishEvent() {
  VaultiqMainApp& app = VaultiqMainApp::GetInstance();
  TelemetryHelper::GetInstance().EvPrintSpecialLog(vq::text::wformat(u"%s_%s", app.GetUsageEventPrefix(), u"finish"),
                                                   app.GetSecondText());
}

void MainWndScanResult::StartDeepScan(bool enter_state) {
  VaultiqMainApp& app = VaultiqMainApp::GetInstance();
  app.SetUsageEventPrefix(app.GetUsageEventPrefix() + vq::text::wformat(u"_%s", u"deepScan"));
  TelemetryHelper::GetInstance().EvPrintSpecialLog(vq::text::wformat(u"%s_%s", app.GetUsageEventPrefix(), u"click"),
                                                   app.GetSecondText());
  HideDeepScanGuide();
  KrLogicManager& bridge = KrLogicManager::GetInstance();
  bridge.SetDeepScan(true);
  bridge.SignalDeepScanDecision();
  if (enter_state)
    EnterDeepScanning();
}

void MainWndScanResult::EnterDeepScanning() {
  if (DroppedAfterGoingHome(u"MainWndScanResult::EnterDeepScanning"))
    return;
  if (CurrentPage() == kResultPageNothing)
    result_tab_->SelectItem(u"scanning");
  GlobalStateManager::GetInstance().SetScanState(ScanState_DeepScanning);
}

bool MainWndScanResult::Confirm(const char16_t* text_id) {
  MessageTipsParam param(zuruva::GetLangText(u"STRID_CANCEL"), zuruva::GetLangText(u"STRID_OK"),
                         {{zuruva::GetLangText(text_id), u"color_333333"}});
  return ShowMessageTips(wnd_->GetHwnd(), param) == kTipsResultOk;
}

void MainWndScanResult::OnDeepScanClick() {
  Trace(u"MainWndScanResult::OnDeepScanClick", u"user click deep scan btn");
  if (!Confirm(u"STRID_DEEP_SCAN_DES"))
    return;
  StartDeepScan(true);
}

void MainWndScanResult::OnVolumeScanClick() {
  Trace(u"MainWndScanResult::OnVolumeScanClick", u"user click volume scan btn");
  if (!Confirm(u"STRID_VOLUME_SCAN_DES"))
    return;
  GlobalStateManager::GetInstance().SetScanState(ScanState_No);
  vq::win::send_message(wnd_->GetHwnd(), WM_EXCUTE_VOLUME_SCAN, 0, 0);
}

void MainWndScanResult::OnRecoveryClick() {
  Trace(u"MainWndScanResult::OnRecoveryClick", u"user click btn recovery");
  root_->SendNotify(NOTIFY_RUN_COMMAND, CMD_RECOVER, 0);
}

void MainWndScanResult::ViewRefreshNotify() {
  const int page = CurrentPage();
  if (page != kResultPageScanning && page != kResultPageNothing)
    return;
  WriteLog(kLogTrace, u"MainWndScanResult::ViewRefreshNotify", __LINE__, u"try to swith to scanning page because of %d",
           page);
  ThreadPool::PostTaskFront(ThreadSlot::Data, [page] {
    const DataThreadManager& data = DataThreadManager::GetInstance();
    const bool has_files = data.HasFiles();
    const uintptr_t first_tree = data.GetFirstOpenCtx();
    ThreadPool::PostTask(ThreadSlot::UI, [page, has_files, first_tree] {
      if (ScanPage* scan_page = CurrentScanPage(); scan_page != nullptr && scan_page->result != nullptr)
        scan_page->result->ShowFirstData(page, has_files, first_tree);
    });
  });
}

void MainWndScanResult::ShowFirstData(int, bool has_files, uintptr_t first_tree) {
  if (DroppedAfterGoingHome(u"MainWndScanResult::ViewRefreshNotify") || !has_files)
    return;
  GlobalStateManager& state = GlobalStateManager::GetInstance();
  state.SetContextFolder(first_tree, 0, first_tree);
  if (result_tab_ == nullptr)
    return;
  switch (state.GetScanResultShowType()) {
    case 0:
      result_tab_->SelectItem(u"file_type_result");
      state.SetContextType(kImageCategory);
      break;
    case 1: result_tab_->SelectItem(u"file_path_result"); break;
    default: break;
  }
}

void MainWndScanResult::ScanResultShowTypeRefreshNotify(int show_type) {
  const int page = CurrentPage();
  if (page < 0 || page == kResultPageScanning || page == kResultPageNothing)
    return;
  if (show_type == 0)
    result_tab_->SelectItem(u"file_type_result");
  else if (show_type == 1)
    result_tab_->SelectItem(u"file_path_result");
}

std::vector<std::shared_ptr<UIItemInfo>> MainWndScanResult::GetTypeCheckedItems() {
  return views_.type_view ? views_.type_view->GetCheckedItems() : std::vector<std::shared_ptr<UIItemInfo>>();
}

std::vector<std::shared_ptr<UIItemInfo>> MainWndScanResult::GetPathCheckedItems() {
  return views_.path_view ? views_.path_view->GetCheckedItems() : std::vector<std::shared_ptr<UIItemInfo>>();
}

uint64_t MainWndScanResult::GetTypeCheckedSize() {
  return views_.type_view ? views_.type_view->GetCheckedFilesSize() : 0;
}

uint64_t MainWndScanResult::GetPathCheckedSize() {
  return views_.path_view ? views_.path_view->GetCheckedFilesSize() : 0;
}
