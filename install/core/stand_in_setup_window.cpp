#include "install/core/stand_in_setup_window.h"

#include <memory>
#include <string>

#include "install/core/installer.h"
#include "install/core/setup_messages.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/remote_window.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace {

using namespace vq::win;

constexpr uint32_t kStartMessage = WM_USER + 1;
constexpr uint32_t kPopupStyle = 0x86020000;  // WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_MINIMIZEBOX

struct WindowState {
  Installer* installer = nullptr;
  int exit_code = kExitFailed;
};

StandInSetupLog& Received() {
  static StandInSetupLog log;
  return log;
}

WindowState* StateOf(Hwnd hwnd) { return reinterpret_cast<WindowState*>(get_window_long_ptr(hwnd, GWL_USERDATA)); }

void Close(Hwnd hwnd, WindowState* state, int exit_code) {
  state->exit_code = exit_code;
  destroy_window(hwnd);
}

LResult StandInSetupWindowProc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  WindowState* state = StateOf(hwnd);
  switch (message) {
    case WM_CREATE:
      state = static_cast<WindowState*>(reinterpret_cast<CreateStruct*>(lparam)->create_params);
      set_window_long_ptr(hwnd, GWL_USERDATA, reinterpret_cast<intptr_t>(state));
      post_message(hwnd, kStartMessage, 0, 0);
      return 0;
    case kStartMessage:
      if (state->installer->isLowerSetup()) {
        Close(hwnd, state, kExitRefused);
      } else {
        state->installer->SetWindow(hwnd);
        state->installer->runInstaller();
      }
      return 0;
    case WM_SETUP_PROGRESS: Received().progress.push_back(static_cast<int>(lparam)); return 0;
    case WM_SETUP_RESULT:
      Received().results.push_back(static_cast<int>(lparam));
      if (IsFinalSetupResult(static_cast<int>(lparam)))
        Close(hwnd, state, lparam == kResultFinished ? kExitInstalled : kExitFailed);
      return 0;
    case WM_DESTROY:
      if (state) {
        state->installer->SetWindow(Hwnd{});
        post_quit_message(state->exit_code);
      }
      return 0;
    case WM_NCDESTROY:
      delete state;
      set_window_long_ptr(hwnd, GWL_USERDATA, 0);
      return def_window_proc(hwnd, message, wparam, lparam);
    default: return def_window_proc(hwnd, message, wparam, lparam);
  }
}

}  // namespace

bool CreateStandInSetupWindow(Installer& installer) {
  register_class(WndClass{0, &StandInSetupWindowProc, Cursor{}, kSetupWindowClass});
  std::string ignored;
  serve_remote_windows(&ignored);
  Received() = {};
  auto state = std::make_unique<WindowState>();
  state->installer = &installer;
  const Hwnd hwnd = create_window_ex(0, kSetupWindowClass, u"", kPopupStyle, 0, 0, 560, 400, Hwnd{}, 0, state.get());
  if (!hwnd)
    return false;
  (void)state.release();  // the window owns it now
  return true;
}

const StandInSetupLog& StandInSetupLogForTesting() { return Received(); }
