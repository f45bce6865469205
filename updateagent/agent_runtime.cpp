#include "updateagent/agent_runtime.h"

#include <mutex>

#include "platform/thread/thread.h"
#include "platform/thread/thread_name.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"
#include "updateagent/package_start.h"

namespace win = vq::win;

namespace {

constexpr char16_t kWindowClass[] = u"UpdateAgentThreadWindow";
constexpr uint32_t kRunMessage = win::WM_APP + 1;
constexpr uint32_t kStopMessage = win::WM_APP + 2;

using Work = std::function<void(UpdateAgentRuntime::Servers&)>;

}  // namespace

struct UpdateAgentRuntime::Channel {
  std::mutex mu;
  win::Hwnd window;
  bool open = false;
};

namespace {

win::LResult AgentWindowProc(win::Hwnd hwnd, uint32_t message, win::WParam wparam, win::LParam lparam) {
  if (message == kRunMessage) {
    std::unique_ptr<Work> work(reinterpret_cast<Work*>(lparam));
    auto* servers = reinterpret_cast<UpdateAgentRuntime::Servers*>(win::get_window_long_ptr(hwnd, win::GWL_USERDATA));
    if (work && servers)
      (*work)(*servers);
    return 0;
  }
  if (message == kStopMessage) {
    win::post_quit_message(0);
    return 0;
  }
  return win::def_window_proc(hwnd, message, wparam, lparam);
}

}  // namespace

UpdateAgentRuntime::Servers::Servers(CallerPoster poster)
    : cab(&network, std::move(poster)),
      exe(&network, ProcessCopyDataSender(),
          [](const std::u16string& path, const std::u16string& parameters) { return StartPackage(path, parameters); }) {
  network.SetReceivers({&cab, &exe});
}

UpdateAgentRuntime::UpdateAgentRuntime(CallerPoster poster) : channel_(std::make_shared<Channel>()) {
  std::promise<void> ready;
  std::future<void> started = ready.get_future();
  thread_ = vq::platform::Thread(
      "UpdateAgent", [this, poster = std::move(poster), &ready]() mutable { Run(std::move(poster), &ready); });
  started.wait();
}

void UpdateAgentRuntime::Run(CallerPoster poster, std::promise<void>* ready) {
  static std::once_flag registered;
  std::call_once(registered, [] { win::register_class(win::WndClass{0, &AgentWindowProc, {}, kWindowClass}); });
  auto servers = std::make_unique<Servers>(std::move(poster));
  const win::Hwnd window = win::create_window_ex(0, kWindowClass, u"", 0, 0, 0, 0, 0, win::HWND_MESSAGE, 0, nullptr);
  if (window)
    win::set_window_long_ptr(window, win::GWL_USERDATA, reinterpret_cast<intptr_t>(servers.get()));
  {
    std::lock_guard lock(channel_->mu);
    channel_->window = window;
    channel_->open = static_cast<bool>(window);
  }
  servers_ = servers.get();
  ready->set_value();
  if (window)
    win::MessageLoop().run();
  win::set_window_long_ptr(window, win::GWL_USERDATA, 0);
  servers.reset();
  win::destroy_window(window);
}

UpdateAgentRuntime::~UpdateAgentRuntime() {
  win::Hwnd window;
  {
    std::lock_guard lock(channel_->mu);
    window = channel_->window;
    channel_->open = false;
  }
  win::post_message(window, kStopMessage, 0, 0);
  thread_.join();
}

bool UpdateAgentRuntime::Post(std::function<void(Servers&)> work) {
  std::lock_guard lock(channel_->mu);
  if (!channel_->open)
    return false;
  auto* owned = new Work(std::move(work));
  if (win::post_message(channel_->window, kRunMessage, 0, reinterpret_cast<win::LParam>(owned)))
    return true;
  delete owned;
  return false;
}

UpdateAgentRuntime& ProcessUpdateAgent() {
  static UpdateAgentRuntime* agent = new UpdateAgentRuntime;  // never destroyed: see the header
  return *agent;
}
