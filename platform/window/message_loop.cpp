#include "platform/window/message_loop.h"

#include <vector>

#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_system.h"

namespace vq::win {
namespace {

// Runs every hook once, in order; true when any asks to be called again.
bool run_idle_hooks() {
  std::vector<std::function<bool()>> hooks;
  {
    auto held = detail::lock();
    for (const auto& entry : detail::current_queue()->idle_hooks)
      hooks.push_back(entry.hook);
  }
  bool again = false;
  for (auto& hook : hooks)
    again = hook() || again;
  return again;
}

void set_idle_armed(bool armed) {
  auto held = detail::lock();
  detail::current_queue()->idle_armed = armed;
}

bool idle_armed() {
  auto held = detail::lock();
  return detail::current_queue()->idle_armed;
}

void idle_phase() {
  Msg peeked;
  while (idle_armed() && !peek_message(&peeked, Hwnd{}, 0, 0, PM_NOREMOVE)) {
    // Disarmed before the hooks run: a hook that runs a loop of its own may
    // handle messages that ask for another idle turn.
    set_idle_armed(false);
    if (run_idle_hooks())
      set_idle_armed(true);
  }
}

void handle(const Msg& msg) {
  if (is_idle_triggering(msg.message))
    set_idle_armed(true);
  translate_message(&msg);
  dispatch_message(&msg);
}

}  // namespace

int32_t MessageLoop::run() {
  Msg msg;
  for (;;) {
    idle_phase();
    const int32_t r = get_message(&msg, Hwnd{}, 0, 0);
    if (r == 0)
      return static_cast<int32_t>(msg.wparam);
    if (r > 0)
      handle(msg);
  }
}

std::optional<int32_t> MessageLoop::run_until(const std::function<bool(const Msg*)>& done) {
  Msg msg;
  for (;;) {
    idle_phase();
    if (done(nullptr))
      return std::nullopt;
    const int32_t r = get_message(&msg, Hwnd{}, 0, 0);
    if (r == 0)
      return static_cast<int32_t>(msg.wparam);
    if (r > 0) {
      handle(msg);
      if (done(&msg))
        return std::nullopt;
    }
  }
}

std::optional<int32_t> MessageLoop::run_until_idle() {
  Msg msg;
  for (;;) {
    idle_phase();
    if (!peek_message(&msg, Hwnd{}, 0, 0, PM_REMOVE))
      return std::nullopt;
    if (msg.message == WM_QUIT)
      return static_cast<int32_t>(msg.wparam);
    handle(msg);
  }
}

}  // namespace vq::win
