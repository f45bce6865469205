#include "mainapp/windows/create_main_window.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/app_settings.h"
#include "common/command_line.h"
#include "common/log_writer.h"
#include "common/system_utils.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/windows/main_wnd.h"
#include "platform/ipc/named_lock.h"
#include "platform/window/copy_data.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/remote_window.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"

using namespace vq::win;

namespace {

constexpr uint32_t kMainWindowStyle = 0x06CF0000;  // overlapped, clipping siblings and children

// Held while the process runs: others tell by it that the program runs.
vq::platform::NamedLock g_instance_lock;

// The scan-state hub keeps its observers for the life of the process; this
// one passes the notices on to the main window of the moment.
class MainWindowStateForwarder final : public ScanSateRefreshObserver {
 public:
  void ScanStateRefreshNotify(int state) override {
    if (MainWnd* window = MainWindowObject())
      window->ScanStateRefreshNotify(state);
  }
  static MainWnd* MainWindowObject() {
    const Hwnd hwnd = VaultiqMainApp::GetInstance().GetMainHwnd();
    zuruva::IDispEvent* sink = nullptr;
    if (is_window(hwnd) && get_window_thread_id(hwnd) == get_current_thread_id())
      send_message(hwnd, zuruva::UIM_DISPEVENT, 0, reinterpret_cast<LParam>(&sink));
    return dynamic_cast<MainWnd*>(sink);
  }
};

void ObserveScanStateOnce() {
  static MainWindowStateForwarder forwarder;
  static bool added = false;
  if (!added)
    GlobalStateManager::GetInstance().AddScanStateObserver(&forwarder, true);
  added = true;
}

std::vector<uint8_t> CommandLineBytes() {
  const std::u16string line = JoinCommandLine(VaultiqMainApp::GetInstance().GetArguments());
  std::vector<uint8_t> bytes((line.size() + 1) * sizeof(char16_t), 0);  // with its terminating zero
  std::memcpy(bytes.data(), line.data(), line.size() * sizeof(char16_t));
  return bytes;
}

void HandOverLocally(Hwnd window) {
  if (is_iconic(window))
    show_window(window, SW_RESTORE);
  if (!is_window_visible(window))
    show_window(window, SW_SHOW);
  const std::vector<uint8_t> bytes = CommandLineBytes();
  CopyDataStruct cds{COPYDATA_COMMAND_LINE, static_cast<uint32_t>(bytes.size()), bytes.data()};
  send_message(window, WM_COPYDATA, 0, reinterpret_cast<LParam>(&cds));
}

// Another process's main window: brought up and handed the command line.
// Whether that window is shown afterwards (a hung one that answers no
// hand-over counts while it shows); a window that went meanwhile, or that
// nothing shows, leaves the user with no window unless this start opens
// its own.
bool HandOverRemotely(const RemoteWindow& window) {
  const auto state = remote_window_state(window);
  if (!state)
    return false;
  if (state->iconic)
    remote_show_window(window, SW_RESTORE);
  if (!state->visible)
    remote_show_window(window, SW_SHOW);
  remote_send_copy_data(window, COPYDATA_COMMAND_LINE, CommandLineBytes(), kHandOverTimeoutMs, nullptr);
  const auto after = remote_window_state(window);
  return after && after->visible;
}

}  // namespace

bool createMainWindow() {
  if (const Hwnd local = find_window(kMainWindowClass, nullptr)) {
    HandOverLocally(local);
    return false;
  }
  if (const RemoteWindow remote = find_remote_window(kMainWindowClass, nullptr)) {
    if (HandOverRemotely(remote))
      return false;
    WriteLog(kLogTrace, u"createMainWindow", __LINE__, u"the running start shows no window: this one opens its own");
  }
  g_instance_lock = vq::platform::NamedLock::try_acquire(kInstanceLockName);
  auto* window = new MainWnd();
  ObserveScanStateOnce();
  LoadClickedFlag();
  const Hwnd hwnd =
      zuruva::CreateWindowFromXml(u"xml/MainWnd", u"MainWnd.xml", window, Hwnd{}, u"", kMainWindowStyle, 0, nullptr);
  if (!hwnd) {
    delete window;
    return false;
  }
  SetWindowAppUserModelId(hwnd, kMainWindowAppId);
  return true;
}
