#include "mainapp/scancore/scan_event_relay.h"

#include <algorithm>
#include <cmath>

#include "common/log_writer.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

namespace {

constexpr char16_t kFunction[] = u"KrLogicManager::ScanProgressChanged";

void log_event(const char16_t* text) { WriteLog(kLogTrace, kFunction, __LINE__, text); }

// The value truncated to int; out of range saturates, not a number is 0.
int truncate_to_int(float value) {
  if (std::isnan(value))
    return 0;
  if (value >= 2147483647.0f)
    return 2147483647;
  if (value <= -2147483648.0f)
    return -2147483647 - 1;
  return static_cast<int>(value);
}

}  // namespace

ScanProgressRelay& ScanProgressRelay::GetInstance() {
  static ScanProgressRelay* relay =  // lives until the process ends
      new ScanProgressRelay(KrLogicManager::GetInstance(), DataThreadManager::GetInstance());
  return *relay;
}

void ScanProgressRelay::PostToData(void (DataThreadManager::*handler)()) {
  DataThreadManager* data = &data_;
  ThreadPool::PostTask(ThreadSlot::Data, [data, handler] { (data->*handler)(); });
}

void ScanProgressRelay::Progress(float percent) {
  if (std::isnan(percent))
    return;
  if (percent - last_progress_ < 1.0f && percent < 100.0f)
    return;
  last_progress_ = percent;
  if (const vq::win::Hwnd main = VaultiqMainApp::GetInstance().GetMainHwnd())
    vq::win::post_message(main, WM_SCAN_PROGRESS, static_cast<vq::win::WParam>(truncate_to_int(percent)), 0);
}

void ScanProgressRelay::ScanProgressChanged(int event, float value) {
  switch (event) {
    case smart_scan_start:
      log_event(u"kr_dll notify smart_scan_start");
      PostToData(&DataThreadManager::HandleSmartScanStart);
      break;
    case smart_scan_abort: log_event(u"kr_dll notify smart_scan_abort"); break;
    case smart_scan_complete:
      log_event(u"kr_dll notify smart_scan_complete");
      PostToData(&DataThreadManager::HandleSmartScanComplete);
      break;
    case deep_scan_start:
      log_event(u"kr_dll notify deep_scan_start set excute_deep_scan_ is true");
      bridge_.SetDeepScan(true);
      PostToData(&DataThreadManager::HandleDeepScanStart);
      last_progress_ = 0;
      break;
    case scan_progress: Progress(value); break;
    case deep_scan_abort: log_event(u"kr_dll notify deep_scan_abort"); break;
    case deep_scan_complete:
      log_event(u"kr_dll notify deep_scan_complete");
      PostToData(&DataThreadManager::HandleDeepScanFinish);
      break;
    case scan_complete:
      log_event(u"kr_dll notify scan_complete");
      PostToData(&DataThreadManager::HandleAllScanComplete);
      break;
    case recovery_begin:
      log_event(u"kr_dll notify recovery_begin");
      bridge_.PostRecoveryProgress(recovery_begin, 0);
      break;
    case recovery_complete:
      log_event(u"kr_dll notify recovery_complete");
      bridge_.PostRecoveryProgress(recovery_complete, truncate_to_int(value));
      break;
    case recovery_abort:
      log_event(u"kr_dll notify recovery_abort");
      bridge_.PostRecoveryProgress(recovery_abort, 0);
      break;
    case parse_volume_filesystem: log_event(u"kr_dll notify parse_volume_filesystem"); break;
    case sectors_unreadable:
      if (!std::isnan(value) && value >= 1.0f)
        bridge_.AddUnreadableSectors(static_cast<uint64_t>(std::min(value, 16777216.0f)));
      break;
    default: break;
  }
}

void KrLogicManager::PostRecoveryProgress(int event, int value) {
  if (int* outcome = RecoveryOutcome(); outcome != nullptr && event == recovery_complete)
    *outcome = value;
  // Two per recovered file: a post to a window gone meanwhile fails by
  // itself, so the window is looked up once and not checked again.
  const vq::win::Hwnd window = vq::win::find_window(kRecoveryProgressWindowClass, nullptr);
  if (window)
    vq::win::post_message(window, WM_RECOVERY_PROGRESS, static_cast<vq::win::WParam>(event),
                          static_cast<vq::win::LParam>(value));
}
