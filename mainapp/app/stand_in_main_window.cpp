#include "mainapp/app/stand_in_main_window.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_settings.h"
#include "common/command_line.h"
#include "common/log_writer.h"
#include "common/system_utils.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/filter_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/merrow_manager.h"
#include "platform/ipc/named_lock.h"
#include "platform/window/copy_data.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/paint.h"
#include "platform/window/remote_window.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace {

using namespace vq::win;

constexpr uint32_t kMainWindowStyle = 0x06CF0000;  // overlapped, clipping siblings and children
constexpr uint32_t kBackground = 0xFFF4F6FA;       // premultiplied BGRA, opaque

// Held while the process runs: others tell by it that the program runs.
vq::platform::NamedLock g_instance_lock;

std::vector<uint8_t> command_line_bytes() {
  const std::u16string line = JoinCommandLine(VaultiqMainApp::GetInstance().GetArguments());
  std::vector<uint8_t> bytes((line.size() + 1) * sizeof(char16_t), 0);  // with its terminating zero
  std::memcpy(bytes.data(), line.data(), line.size() * sizeof(char16_t));
  return bytes;
}

// Another process's main window: brought up and handed the command line.
void hand_over_to(const RemoteWindow& window) {
  const auto state = remote_window_state(window);
  if (!state)
    return;
  if (state->iconic)
    remote_show_window(window, SW_RESTORE);
  if (!state->visible)
    remote_show_window(window, SW_SHOW);
  remote_send_copy_data(window, COPYDATA_COMMAND_LINE, command_line_bytes(), kHandOverTimeoutMs, nullptr);
}

void on_command_line(Hwnd hwnd, const CopyDataStruct& cds) {
  // Another process's bytes: at most what it says it sent, up to the first zero.
  const size_t units = cds.lp_data ? cds.cb_data / sizeof(char16_t) : 0;
  std::u16string line(units, u'\0');
  if (units > 0)
    std::memcpy(line.data(), cds.lp_data, units * sizeof(char16_t));
  line.resize(std::u16string_view(line.c_str()).size());
  WriteLog(kLogTrace, u"MainWnd::OnCommandLine", __LINE__, u"command line of another start: %s", line);
  if (is_iconic(hwnd))
    show_window(hwnd, SW_RESTORE);
  ForceForegroundWindow(hwnd);
}

// The disk model describes the machine on DISK and sends the document back
// to this window (COPYDATA_DISK_INFO).
void request_disk_info() {
  ThreadPool::PostTask(
      ThreadSlot::Disk, [] { MerrowManager::GetInstance().EnumVdsToJson(); }, "EnumVdsToJson");
}

LResult on_copy_data(Hwnd hwnd, const CopyDataStruct* cds) {
  if (cds == nullptr)
    return 0;
  if (cds->dw_data == COPYDATA_DISK_INFO) {
    // The text with its terminating zero; a peer's count is not trusted.
    const char* text = static_cast<const char*>(cds->lp_data);
    const size_t length = text ? std::string_view(text, cds->cb_data).find('\0') : 0;
    return text && length != std::string_view::npos && MerrowManager::GetInstance().GetDisksInfo(text, length);
  }
  if (cds->dw_data != COPYDATA_COMMAND_LINE)
    return 0;
  on_command_line(hwnd, *cds);
  return 1;
}

void on_scan_data_clear(WParam finished) {
  GlobalStateManager::GetInstance().ResetContextInfo();
  GlobalStateManager::GetInstance().ClearOpenCtxVolumes();
  FilterManager::GetInstance().ClearTypeIndex();
  if (finished)
    WriteLog(kLogTrace, u"MainWnd::OnScanDataClear", __LINE__, u"finish");
}

void paint(Hwnd hwnd) {
  PaintStruct ps;
  begin_paint(hwnd, &ps);
  Rect client;
  get_client_rect(hwnd, &client);
  if (!client.empty()) {
    std::vector<uint32_t> pixels(static_cast<size_t>(client.width()) * client.height(), kBackground);
    const FrameView frame{reinterpret_cast<const uint8_t*>(pixels.data()), client.width(), client.height(),
                          client.width() * 4};
    present_frame(hwnd, frame, client);
  }
  end_paint(hwnd, &ps);
}

}  // namespace

LResult StandInMainWindowProc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  switch (message) {
    case WM_CREATE:
      VaultiqMainApp::GetInstance().SetMainHwnd(hwnd);
      request_disk_info();
      return 0;
    case WM_PAINT: paint(hwnd); return 0;
    case WM_COPYDATA: return on_copy_data(hwnd, reinterpret_cast<const CopyDataStruct*>(lparam));
    case WM_VDS_CHANGED: request_disk_info(); return 0;
    case WM_SCAN_STATE_CHANGED:
      WriteLog(kLogTrace, u"MainWnd::OnScanStateChanged", __LINE__, u"%s", ScanStateName(static_cast<int>(wparam)));
      GlobalStateManager::GetInstance().SetScanState(static_cast<int>(wparam));
      return 0;
    case WM_SCAN_DATA_ARRIVED: GlobalStateManager::GetInstance().NotifyViewRefresh(); return 0;
    case WM_SCAN_DATA_CLEAR: on_scan_data_clear(wparam); return 0;
    case WM_DESTROY: post_quit_message(0); return 0;
    default: return def_window_proc(hwnd, message, wparam, lparam);
  }
}

bool createMainWindow() {
  if (const Hwnd local = find_window(kMainWindowClass, nullptr)) {
    const std::vector<uint8_t> bytes = command_line_bytes();
    CopyDataStruct cds{COPYDATA_COMMAND_LINE, static_cast<uint32_t>(bytes.size()), bytes.data()};
    send_message(local, WM_COPYDATA, 0, reinterpret_cast<LParam>(&cds));
    return false;
  }
  if (const RemoteWindow remote = find_remote_window(kMainWindowClass, nullptr)) {
    hand_over_to(remote);
    return false;
  }
  g_instance_lock = vq::platform::NamedLock::try_acquire(kInstanceLockName);
  LoadClickedFlag();
  register_class(WndClass{0, StandInMainWindowProc, {}, kMainWindowClass});
  const Hwnd hwnd = create_window_ex(0, kMainWindowClass, u"", kMainWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, 1200,
                                     720, Hwnd{}, 0, nullptr);
  if (!hwnd)
    return false;
  show_window(hwnd, SW_SHOW);
  SetWindowAppUserModelId(hwnd, kMainWindowAppId);
  return true;
}
