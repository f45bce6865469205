#include "ui_side.h"

#include <chrono>
#include <memory>

#include "platform/window/message_ids.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"
#include "zuruva/controls/menu.h"

namespace vq::uidriver {

using namespace vq::win;

namespace {

constexpr uint32_t kSettle = WM_APP + 200;
constexpr uint32_t kQuery = WM_APP + 201;
constexpr uint32_t kPosted = WM_APP + 202;
constexpr char16_t kClass[] = u"VqUiDriver";
constexpr auto kSettleWait = std::chrono::seconds(30);

}  // namespace

UiSide::UiSide() {
  register_class(WndClass{0, &UiSide::Proc, {}, kClass});
  hwnd_ = create_window_ex(0, kClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, nullptr);
  set_window_long_ptr(hwnd_, GWL_USERDATA, reinterpret_cast<intptr_t>(this));
  hook_ = add_idle_hook([this] { return OnIdle(); });
}

UiSide::~UiSide() {
  remove_idle_hook(hook_);
  destroy_window(hwnd_);
}

LResult UiSide::Proc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  auto* self = reinterpret_cast<UiSide*>(get_window_long_ptr(hwnd, GWL_USERDATA));
  if (self == nullptr)
    return def_window_proc(hwnd, message, wparam, lparam);
  switch (message) {
    case kSettle: self->OnSettleMessage(static_cast<uint64_t>(wparam)); return 0;
    case kQuery: (*reinterpret_cast<const std::function<void()>*>(lparam))(); return 0;
    case kPosted: {
      const std::unique_ptr<std::function<void()>> call(reinterpret_cast<std::function<void()>*>(lparam));
      (*call)();
      return 0;
    }
    default: return def_window_proc(hwnd, message, wparam, lparam);
  }
}

void UiSide::OnSettleMessage(uint64_t ticket) {
  // A tracked menu runs a loop without idle time: what it shows is painted
  // now (layered, so by its own paint message), and the message's turn is
  // as settled as it gets.
  const bool menu = !zuruva::MenuWnd::OpenMenus().empty();
  if (menu) {
    for (zuruva::MenuWnd* open : zuruva::MenuWnd::OpenMenus())
      send_message(open->GetHwnd(), WM_PAINT, 0, 0);
  }
  std::lock_guard lock(mu_);
  handled_ = ticket;
  settled_ = menu;
  changed_.notify_all();
}

bool UiSide::OnIdle() {
  std::lock_guard lock(mu_);
  if (handled_ == posted_ && !settled_) {
    settled_ = true;
    changed_.notify_all();
  }
  return false;
}

bool UiSide::Settle() {
  std::unique_lock lock(mu_);
  const uint64_t ticket = ++posted_;
  settled_ = false;
  lock.unlock();
  post_message(hwnd_, kSettle, static_cast<WParam>(ticket), 0);
  lock.lock();
  return changed_.wait_for(lock, kSettleWait, [&] { return handled_ == ticket && settled_; });
}

void UiSide::Query(const std::function<void()>& call) {
  send_message(hwnd_, kQuery, 0, reinterpret_cast<LParam>(&call));
}

void UiSide::Post(std::function<void()> call) {
  auto* held = new std::function<void()>(std::move(call));
  if (!post_message(hwnd_, kPosted, 0, reinterpret_cast<LParam>(held)))
    delete held;
}

}  // namespace vq::uidriver
