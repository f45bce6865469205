#include "platform/window/message_queue.h"

#include <algorithm>

#include "platform/window/errors.h"
#include "platform/window/keyboard_layout.h"
#include "platform/window/message_ids.h"
#include "platform/window/window_system.h"

namespace vq::win {

using detail::lock;
using detail::sys;

bool post_message(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  if (!hwnd) {
    return post_thread_message(get_current_thread_id(), message, wparam, lparam);
  }
  auto held = lock();
  detail::WindowRecord* w = detail::find_locked(hwnd);
  if (!w) {
    set_last_error(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  detail::QueuedMessage m;
  m.msg = detail::stamp(hwnd, message, wparam, lparam);
  return detail::enqueue_locked(*w->queue, std::move(m));
}

bool post_thread_message(uint32_t thread_id, uint32_t message, WParam wparam, LParam lparam) {
  if (thread_id == get_current_thread_id())
    detail::current_queue();  // posting to oneself makes the queue
  auto held = lock();
  for (const auto& q : detail::all_queues()) {
    if (q->thread_id != thread_id)
      continue;
    detail::QueuedMessage m;
    m.msg = detail::stamp(Hwnd{}, message, wparam, lparam);
    if (detail::enqueue_locked(*q, std::move(m)))
      return true;
  }
  set_last_error(ERROR_INVALID_THREAD_ID);
  return false;
}

void post_quit_message(int32_t exit_code) {
  const auto& q = detail::current_queue();
  auto held = lock();
  q->quit_pending = true;
  q->quit_code = exit_code;
  q->wake();
}

LResult send_message(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  {
    auto held = lock();
    if (!detail::find_locked(hwnd)) {
      set_last_error(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  return detail::send_to_window(hwnd, message, wparam, lparam);
}

LResult dispatch_message(const Msg* msg) {
  if (msg == nullptr)
    return 0;
  if (msg->message == WM_TIMER && msg->lparam != 0) {
    auto proc = reinterpret_cast<TimerProc>(msg->lparam);
    proc(msg->hwnd, WM_TIMER, msg->wparam, get_tick_count());
    return 0;
  }
  if (!msg->hwnd)
    return 0;
  {
    auto held = lock();
    if (!detail::find_locked(msg->hwnd)) {
      set_last_error(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  return detail::call_window_proc(msg->hwnd, msg->message, msg->wparam, msg->lparam);
}

bool translate_message(const Msg* msg) {
  if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
    return false;
  auto held = lock();
  const auto& keys = sys().key_state;
  std::u16string typed;
  if (const auto& own = detail::current_queue()->typed_by_last_key) {
    typed = *own;
  } else {
    const KeyModifiers mods{(keys[VK_SHIFT] & 0x80) != 0, (keys[VK_CONTROL] & 0x80) != 0,
                            (keys[VK_CAPITAL] & 0x01) != 0};
    if (const char16_t ch = key_to_char(static_cast<uint32_t>(msg->wparam & 0xFF), mods))
      typed.push_back(ch);
  }
  detail::WindowRecord* w = detail::find_locked(msg->hwnd);
  if (!w || !w->queue->alive)
    return true;
  // The characters belong right behind their key, ahead of anything posted since.
  for (auto it = typed.rbegin(); it != typed.rend(); ++it) {
    detail::QueuedMessage m;
    m.msg = detail::stamp(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, *it, msg->lparam);
    w->queue->posted.push_front(std::move(m));
  }
  if (!typed.empty())
    w->queue->wake();
  return true;
}

uint32_t get_current_thread_id() { return detail::current_thread_id(); }

uint32_t get_window_thread_id(Hwnd hwnd) {
  auto held = lock();
  const detail::WindowRecord* w = detail::find_locked(hwnd);
  return w ? w->queue->thread_id : 0;
}

uint64_t add_idle_hook(std::function<bool()> hook) {
  const auto& q = detail::current_queue();
  auto held = lock();
  const uint64_t id = sys().next_idle_hook++;
  q->idle_hooks.push_back(detail::IdleHookEntry{id, std::move(hook)});
  return id;
}

void remove_idle_hook(uint64_t id) {
  const auto& q = detail::current_queue();
  auto held = lock();
  auto& hooks = q->idle_hooks;
  hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [id](const auto& h) { return h.id == id; }), hooks.end());
}

bool is_idle_triggering(uint32_t message) {
  return message != WM_MOUSEMOVE && message != WM_NCMOUSEMOVE && message != WM_PAINT && message != WM_SYSTIMER;
}

}  // namespace vq::win
