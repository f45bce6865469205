#include "mainapp/scancore/scan_window_test_support.h"

#include <string>

#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "platform/window/message_queue.h"
#include "platform/window/pump_test_support.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"

namespace {

using namespace vq::win;

ScanTestMainWindow* g_window = nullptr;
constexpr char16_t kClass[] = u"ScanTestMainWindow";

bool is_scan_message(uint32_t message) {
  return message == WM_SCAN_PROGRESS || message == WM_SCAN_STATE_CHANGED || message == WM_SCAN_DATA_CLEAR ||
         message == WM_SCAN_DATA_ARRIVED || message == WM_APP_SCAN_TEST_DONE;
}

}  // namespace

ScanTestMainWindow::ScanTestMainWindow() {
  g_window = this;
  register_class(WndClass{0, &ScanTestMainWindow::Proc, {}, kClass});
  hwnd_ = create_window_ex(0, kClass, u"", 0, 0, 0, 10, 10, Hwnd{}, 0, nullptr);
  VaultiqMainApp::GetInstance().SetMainHwnd(hwnd_);
}

ScanTestMainWindow::~ScanTestMainWindow() {
  VaultiqMainApp::GetInstance().SetMainHwnd(Hwnd{});
  destroy_window(hwnd_);
  g_window = nullptr;
}

LResult ScanTestMainWindow::Proc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  if (message == WM_APP_SCAN_TEST_RESUME) {
    PressContinue();
    return 0;
  }
  if (!g_window || !is_scan_message(message))
    return def_window_proc(hwnd, message, wparam, lparam);
  {
    std::lock_guard lock(g_window->mutex_);
    g_window->messages_.emplace_back(message, static_cast<uintptr_t>(wparam));
  }
  if (message == WM_SCAN_STATE_CHANGED) {
    GlobalStateManager::GetInstance().SetScanState(static_cast<int>(wparam));
    if (g_window->on_state)
      g_window->on_state(static_cast<int>(wparam));
  }
  return 0;
}

std::vector<std::pair<uint32_t, uintptr_t>> ScanTestMainWindow::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::vector<uintptr_t> ScanTestMainWindow::Values(uint32_t message) const {
  std::vector<uintptr_t> values;
  for (const auto& [id, value] : Messages()) {
    if (id == message)
      values.push_back(value);
  }
  return values;
}

void ScanTestMainWindow::PumpUntil(uint32_t message) {
  const size_t before = Values(message).size();
  vq::win::testing::PumpMessagesUntil([&] { return Values(message).size() > before; },
                                      "scan message " + std::to_string(message));
}

void AnswerDeepScan(bool run) {
  KrLogicManager::GetInstance().SetDeepScan(run);
  KrLogicManager::GetInstance().SignalDeepScanDecision();
  if (run)
    GlobalStateManager::GetInstance().SetScanState(ScanState_DeepScanning);
}

void PressPause() {
  KrLogicManager::GetInstance().PauseScan();
  GlobalStateManager::GetInstance().SetScanState(ScanState_Pause);
}

void PressContinue() {
  KrLogicManager::GetInstance().ResumeScan();
  GlobalStateManager::GetInstance().SetScanState(KrLogicManager::GetInstance().IsDeepScan() ? ScanState_DeepScanning
                                                                                            : ScanState_Scanning);
}
