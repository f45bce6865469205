#include "mainapp/windows/scan_page.h"

#include "common/log_writer.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/telemetry_helper.h"
#include "mainapp/windows/left_bar.h"
#include "mainapp/windows/main_wnd.h"
#include "mainapp/windows/scan_bottom_bar.h"
#include "mainapp/windows/scan_page_support.h"
#include "mainapp/windows/scan_result_page.h"
#include "mainapp/windows/scan_top_bar.h"
#include "platform/text/wformat.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

ScanPage::ScanPage() = default;

// The links point at nothing before the parts go.
ScanPage::~ScanPage() {
  TopBarLink().Target<MainWndTopBar>(nullptr);
  BottomBarLink().Target<MainWndBottomBar>(nullptr);
  ScanResultLink().Target<MainWndScanResult>(nullptr);
  LeftBarLink().Target<MainWndLeftBar>(nullptr);
}

PartLink& TopBarLink() {
  static PartLink link;
  return link;
}

PartLink& BottomBarLink() {
  static PartLink link;
  return link;
}

PartLink& ScanResultLink() {
  static PartLink link;
  return link;
}

PartLink& LeftBarLink() {
  static PartLink link;
  return link;
}

zuruva::IBox* LoadPartLayout(zuruva::IBox* container, const char16_t* layout) {
  if (container == nullptr)
    return nullptr;
  zuruva::IBox* root = zuruva::LoadXml(layout);
  if (root == nullptr)
    return nullptr;
  return container->Add(root) ? root : nullptr;
}

bool DroppedAfterGoingHome(const char16_t* where) {
  if (!GlobalStateManager::GetInstance().IsGoHome())
    return false;
  WriteLog(kLogTrace, where, __LINE__, u"give up data because of go home click");
  return true;
}

void SendUsageEvent(const char16_t* element, const char16_t* action, const std::u16string& detail) {
  const std::u16string prefix = VaultiqMainApp::GetInstance().GetUsageEventPrefix();
  TelemetryHelper::GetInstance().EvPrintSpecialLog(vq::text::wformat(u"%s_%s_%s", prefix, element, action), detail);
}

MainWnd* CurrentMainWnd() {
  const vq::win::Hwnd hwnd = VaultiqMainApp::GetInstance().GetMainHwnd();
  zuruva::IDispEvent* sink = nullptr;
  if (vq::win::is_window(hwnd) && vq::win::get_window_thread_id(hwnd) == vq::win::get_current_thread_id())
    vq::win::send_message(hwnd, zuruva::UIM_DISPEVENT, 0, reinterpret_cast<vq::win::LParam>(&sink));
  return dynamic_cast<MainWnd*>(sink);
}

ScanPage* CurrentScanPage() {
  MainWnd* wnd = CurrentMainWnd();
  return wnd != nullptr ? wnd->GetScanPage() : nullptr;
}
