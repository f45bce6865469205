#include "pagehost/ipc_channel.h"

#include <chrono>
#include <cstring>

#include "common/log_rate_limit.h"
#include "common/log_writer.h"
#include "pagehost/application.h"
#include "platform/process/session_id.h"
#include "platform/window/copy_data.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace {

using namespace vq::win;

// Sent or posted to the channel window: send what is queued.
constexpr uint32_t kSendQueued = 0x501;
constexpr auto kStartWait = std::chrono::milliseconds(500);
// How long one copy may wait for the peer's window procedure.
constexpr uint32_t kCopyTimeoutMs = 5000;

std::u16string ProcessIdText() {
  const std::string text = std::to_string(vq::platform::current_process_id());
  return std::u16string(text.begin(), text.end());
}

}  // namespace

CIPCChannel::~CIPCChannel() { Stop(); }

bool CIPCChannel::Start(Hwnd owner, uint32_t owner_message) {
  std::unique_lock lock(mutex_);
  if (!worker_.joinable()) {
    owner_ = owner;
    owner_message_ = owner_message;
    worker_ = vq::platform::Thread("ipc channel", [this] { RunWorker(); });
  }
  started_.wait_for(lock, kStartWait, [this] { return window_made_; });
  return running_;
}

void CIPCChannel::Stop() {
  Hwnd window;
  {
    std::lock_guard lock(mutex_);
    window = window_;
  }
  if (window) {
    stop_serving_remote_windows();
    post_message(window, WM_CLOSE, 0, 0);
  }
  if (worker_.joinable())
    worker_.join();
}

bool CIPCChannel::IsReady() const {
  std::lock_guard lock(mutex_);
  return running_ && is_window(window_);
}

Hwnd CIPCChannel::GetWindow() const {
  std::lock_guard lock(mutex_);
  return window_;
}

void CIPCChannel::RunWorker() {
  static const bool registered = register_class(WndClass{0, &CIPCChannel::WindowProc, {}, kChannelWindowClass});
  (void)registered;
  std::string error;
  if (!serve_remote_windows(&error, [](std::u16string_view line) { VQ_LOG(kLogError, u"%s", line); }))
    VQ_LOG(kLogError, u"the channel cannot be reached by its peer: %hs", error);
  const std::u16string title = ProcessIdText();
  const Hwnd window =
      create_window_ex(0, kChannelWindowClass, title.c_str(), WS_OVERLAPPED, 0, 0, 1, 1, Hwnd{}, 0, this);
  // Its peer's copies, whatever their kind (the peer's sequence number): the
  // text is copied and parsed, never taken for anything of this process.
  if (window)
    set_remote_message_filter(window, RemoteMessageFilter{{}, {kRemoteAnyValue}});
  {
    std::lock_guard lock(mutex_);
    window_ = window;
    running_ = static_cast<bool>(window);
    window_made_ = true;
  }
  started_.notify_all();
  if (!window)
    return;
  MessageLoop().run();
  std::lock_guard lock(mutex_);
  running_ = false;
  window_ = Hwnd{};
  outgoing_.clear();
}

LResult CIPCChannel::WindowProc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CreateStruct*>(lparam);
    set_window_long_ptr(hwnd, GWL_USERDATA, reinterpret_cast<intptr_t>(create->create_params));
  }
  auto* self = reinterpret_cast<CIPCChannel*>(get_window_long_ptr(hwnd, GWL_USERDATA));
  switch (message) {
    case WM_COPYDATA: return self ? self->OnCopyData(reinterpret_cast<const void*>(lparam)) : 0;
    case kSendQueued:
      if (self)
        self->SendQueued();
      return 0;
    case WM_DESTROY: post_quit_message(0); return 0;
    default: return def_window_proc(hwnd, message, wparam, lparam);
  }
}

LResult CIPCChannel::OnCopyData(const void* copy_data) {
  const auto* data = static_cast<const CopyDataStruct*>(copy_data);
  if (!data || !data->lp_data || data->cb_data < sizeof(char16_t) || data->cb_data % sizeof(char16_t) != 0)
    return 0;
  // The text ends at its terminating zero, and never past the bytes sent.
  std::u16string text(data->cb_data / sizeof(char16_t), u'\0');
  std::memcpy(text.data(), data->lp_data, data->cb_data);
  if (const char16_t* end = std::char_traits<char16_t>::find(text.data(), text.size(), u'\0'))
    text.resize(static_cast<size_t>(end - text.data()));
  std::optional<CParasHelper> arrived = CParasHelper::Parse(text, width_);
  if (!arrived) {
    static LogRateLimit malformed(u"malformed channel messages");
    if (malformed.Allow())
      VQ_LOG(kLogWarn, u"a malformed channel message of %u bytes was dropped", data->cb_data);
    return 0;
  }
  auto* owned = new CParasHelper(std::move(*arrived));
  if (!post_message(owner_, owner_message_, reinterpret_cast<WParam>(owned), 0)) {
    delete owned;
    return 0;
  }
  return 1;
}

int CIPCChannel::SendParas(const RemoteWindow& target, const CParasHelper& paras, bool post) {
  if (!IsReady())
    return 0;
  const std::optional<std::u16string> text = paras.Serialize(width_);
  if (!text) {
    VQ_LOG(kLogWarn, u"%s is too long for the channel and was not sent", paras.GetName());
    return 0;
  }
  Outgoing outgoing{target, std::vector<uint8_t>((text->size() + 1) * sizeof(char16_t))};
  std::memcpy(outgoing.bytes.data(), text->c_str(), outgoing.bytes.size());
  Hwnd window;
  {
    std::lock_guard lock(mutex_);
    outgoing_.push_back(std::move(outgoing));
    window = window_;
  }
  if (post)
    post_message(window, kSendQueued, 0, 0);
  else
    send_message(window, kSendQueued, 0, 0);
  return 1;
}

void CIPCChannel::SendQueued() {
  for (;;) {
    Outgoing next;
    {
      std::lock_guard lock(mutex_);
      if (outgoing_.empty())
        return;
      next = std::move(outgoing_.front());
      outgoing_.pop_front();
    }
    LResult answer = 0;
    const auto sequence = static_cast<uintptr_t>(CApplication::NextSequenceNumber());
    if (!remote_send_copy_data(next.target, sequence, next.bytes, kCopyTimeoutMs, &answer))
      VQ_LOG(kLogWarn, u"a channel message of %u bytes did not reach the peer",
             static_cast<uint32_t>(next.bytes.size()));
  }
}
