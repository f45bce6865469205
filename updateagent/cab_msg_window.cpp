#include "updateagent/cab_msg_window.h"

#include <mutex>

#include "common/log_writer.h"
#include "platform/clock/clock.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"
#include "updateagent/cab_update_server.h"

namespace win = vq::win;

namespace {

constexpr char16_t kWindowClass[] = u"OrvCabMsgServer_Class";
constexpr uint32_t kThinningMs = 500;

win::LParam StageValue(CabTaskStage stage, int value) {
  return static_cast<win::LParam>((static_cast<uint32_t>(value) << 16) | static_cast<uint32_t>(stage));
}

}  // namespace

OrvCabMsgWnd::OrvCabMsgWnd(std::u16string task_name, CallerPoster poster, CabUpdateServer* server)
    : task_name_(std::move(task_name)), poster_(std::move(poster)), server_(server) {}

OrvCabMsgWnd::~OrvCabMsgWnd() = default;

bool OrvCabMsgWnd::Create() {
  static std::once_flag registered;
  std::call_once(registered, [] { win::register_class(win::WndClass{0, &WindowProc, {}, kWindowClass}); });
  window_ = win::create_window_ex(win::WS_EX_TOOLWINDOW | win::WS_EX_NOACTIVATE, kWindowClass, task_name_.c_str(),
                                  win::WS_POPUP, 0, 0, 0, 0, win::HWND_MESSAGE, 0, nullptr);
  if (!window_)
    return false;
  win::set_window_long_ptr(window_, win::GWL_USERDATA, reinterpret_cast<intptr_t>(this));
  std::string error;
  endpoint_ = CabTaskEndpoint::Start(task_name_, window_, &error);
  if (!endpoint_)
    VQ_LOG(kLogError, u"[检查更新服务]任务%s无法与其他进程共享: %hs", task_name_.c_str(), error.c_str());
  return true;
}

win::LResult OrvCabMsgWnd::WindowProc(win::Hwnd hwnd, uint32_t message, win::WParam wparam, win::LParam lparam) {
  auto* self = reinterpret_cast<OrvCabMsgWnd*>(win::get_window_long_ptr(hwnd, win::GWL_USERDATA));
  if (self && message == win::WM_NCDESTROY) {
    win::set_window_long_ptr(hwnd, win::GWL_USERDATA, 0);
    self->window_ = win::Hwnd{};
    if (self->server_)
      self->server_->ForgetWindow(self);
    delete self;
    return win::def_window_proc(hwnd, message, wparam, lparam);
  }
  if (self && (message == WM_CAB_TASK_JOIN || message == WM_CAB_TASK_PROGRESS || message == kCabRemoteJoinMessage))
    return self->HandleMessage(message, wparam, lparam);
  return win::def_window_proc(hwnd, message, wparam, lparam);
}

win::LResult OrvCabMsgWnd::HandleMessage(uint32_t message, win::WParam wparam, win::LParam lparam) {
  if (message == WM_CAB_TASK_JOIN) {
    Join(win::hwnd_from_lparam(lparam), static_cast<uint32_t>(wparam));
    return 0;
  }
  if (message == kCabRemoteJoinMessage) {
    if (lparam != 0)
      receivers_[Receiver{true, wparam}] = 1;
    else
      receivers_.erase(Receiver{true, wparam});
    return 0;
  }
  // WM_CAB_TASK_PROGRESS from the unpack worker.
  const int value = static_cast<int>(lparam);
  const bool final_value = value == kStageDone || value == kStageFailed;
  if (final_value || TakeSlot(&last_relay_))
    Post(static_cast<unsigned int>(wparam), CabTaskStage::kUnpack, value);
  if (final_value && server_)
    server_->EndTask(static_cast<unsigned int>(wparam));
  return 0;
}

void OrvCabMsgWnd::Join(win::Hwnd caller, uint32_t message) {
  if (message == 0)
    receivers_.erase(Receiver{false, caller.value});
  else
    receivers_[Receiver{false, caller.value}] = message;
}

bool OrvCabMsgWnd::TakeSlot(std::atomic<uint32_t>* last) {
  const uint32_t now = vq::platform::get_tick_count();
  uint32_t seen = last->load();
  return now - seen >= kThinningMs && last->compare_exchange_strong(seen, now);
}

void OrvCabMsgWnd::Post(unsigned int task_id, CabTaskStage stage, int value) {
  const win::LParam packed = StageValue(stage, value);
  for (const auto& [receiver, message] : receivers_) {
    if (receiver.first) {
      if (endpoint_)
        endpoint_->Send(receiver.second, task_id, static_cast<uint32_t>(packed));
    } else if (poster_) {
      poster_(win::Hwnd{receiver.second}, message, task_id, packed);
    }
  }
}

void OrvCabMsgWnd::NotifyCheckResult(unsigned int task_id, bool ok) {
  Post(task_id, CabTaskStage::kCheck, ok ? kStageDone : kStageFailed);
}

void OrvCabMsgWnd::NotifyDownloadResult(unsigned int task_id, bool ok) {
  Post(task_id, CabTaskStage::kDownload, ok ? kStageDone : kStageFailed);
}

void OrvCabMsgWnd::NotifyDownloadProgress(unsigned int task_id, int percent) {
  if (TakeSlot(&last_download_progress_))
    Post(task_id, CabTaskStage::kDownload, percent);
}

void OrvCabMsgWnd::NotifyVerifyResult(unsigned int task_id, bool ok) {
  Post(task_id, CabTaskStage::kVerify, ok ? kStageDone : kStageFailed);
}

void OrvCabMsgWnd::Close() {
  endpoint_.reset();
  if (window_)
    win::post_message(window_, win::WM_CLOSE, 0, 0);
}
