#include "platform/window/window_timer.h"

#include <algorithm>

#include "platform/window/errors.h"
#include "platform/window/window_system.h"

namespace vq::win {
namespace {

using detail::lock;

uintptr_t g_next_thread_timer_id = 1;

// The queue that owns the timers of `hwnd`: its window's, or the caller's for
// thread timers; null (error set) for a stale window.
detail::ThreadQueue* timer_queue_locked(Hwnd hwnd, detail::ThreadQueue* own) {
  if (!hwnd)
    return own;
  detail::WindowRecord* w = detail::find_or_fail_locked(hwnd);
  return w ? w->queue.get() : nullptr;
}

}  // namespace

uintptr_t set_timer(Hwnd hwnd, uintptr_t id, uint32_t elapse_ms, TimerProc proc) {
  const auto& own = detail::current_queue();
  auto held = lock();
  detail::ThreadQueue* q = timer_queue_locked(hwnd, own.get());
  if (!q)
    return 0;
  auto& timers = q->timers;
  auto it = std::find_if(timers.begin(), timers.end(),
                         [&](const detail::WindowTimer& t) { return t.hwnd == hwnd && t.id == id; });
  if (!hwnd && it == timers.end())
    id = g_next_thread_timer_id++;
  const Nanos interval = std::chrono::milliseconds(std::clamp(elapse_ms, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
  detail::WindowTimer timer{hwnd, id, interval, current_clock().now() + interval, proc, detail::sys().next_timer_seq++};
  if (it == timers.end()) {
    timers.push_back(timer);
  } else {
    *it = timer;
  }
  q->wake();  // a waiting thread recomputes its deadline
  return id;
}

bool kill_timer(Hwnd hwnd, uintptr_t id) {
  const auto& own = detail::current_queue();
  auto held = lock();
  detail::ThreadQueue* q = timer_queue_locked(hwnd, own.get());
  if (!q)
    return false;
  auto& timers = q->timers;
  const auto before = timers.size();
  timers.erase(std::remove_if(timers.begin(), timers.end(),
                              [&](const detail::WindowTimer& t) { return t.hwnd == hwnd && t.id == id; }),
               timers.end());
  return timers.size() != before;
}

}  // namespace vq::win
