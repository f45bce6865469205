#include "mainapp/app/termination.h"

#include <atomic>

#include "common/log_writer.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/main_window_messages.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"

namespace {

std::atomic<bool> g_requested{false};

void close_main_window() {
  const vq::win::Hwnd main = VaultiqMainApp::GetInstance().GetMainHwnd();
  if (main)
    vq::win::post_message(main, vq::win::WM_CLOSE, kCloseRequestedBySystem, 0);
}

}  // namespace

void RequestTermination(int signal) {
  VQ_LOG(kLogTrace, u"signal %d: closing", signal);
  g_requested.store(true);
  close_main_window();
}

void HonourEarlyTermination() {
  if (g_requested.load())
    close_main_window();
}
