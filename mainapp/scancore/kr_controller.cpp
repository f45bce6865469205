#include "mainapp/scancore/kr_controller.h"

#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/scan_state.h"
#include "platform/window/message_queue.h"

bool KrController::is_cancelled() {
  if (cancelled_.load() == 1)
    return true;
  if (is_paused())
    gate_.wait();
  return false;
}

void KrController::notify() {
  if (started_.load() == 0)
    return;
  const vq::win::Hwnd main = VaultiqMainApp::GetInstance().GetMainHwnd();
  if (main)
    vq::win::post_message(main, WM_SCAN_STATE_CHANGED, ScanState_Stop, 0);
}

void KrController::cancel() {
  int expected = 0;
  cancelled_.compare_exchange_strong(expected, 1);
}

bool KrController::pause() {
  gate_.reset();
  return true;
}

bool KrController::resume() {
  if (!is_paused())
    return false;
  gate_.set();
  return true;
}

void KrController::clear_cancel() {
  int expected = 1;
  cancelled_.compare_exchange_strong(expected, 0);
}

void KrController::mark_started() {
  int expected = 0;
  started_.compare_exchange_strong(expected, 1);
}
