// Retrieval and waiting: get_message and peek_message.
#include <poll.h>

#include <climits>
#include <vector>

#include "platform/window/backend.h"
#include "platform/window/errors.h"
#include "platform/window/input_router.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_styles.h"

namespace vq::win {
namespace {

using detail::lock;
using detail::QueuedKind;
using detail::sys;
using detail::ThreadQueue;

struct Filter {
  Hwnd hwnd;
  uint32_t min = 0;
  uint32_t max = 0;
  bool passes(Hwnd h, uint32_t message) const {
    if (hwnd && h != hwnd)
      return false;
    return (min == 0 && max == 0) || (message >= min && message <= max);
  }
};

std::optional<Msg> due_paint_locked(ThreadQueue& q, const Filter& f) {
  std::optional<Msg> found;
  detail::for_each_window_locked([&](const detail::WindowRecord& w) {
    if (found || w.queue.get() != &q || w.update.empty() || (w.ex_style & WS_EX_LAYERED))
      return;
    if (detail::is_shown_locked(w) && f.passes(w.handle, WM_PAINT)) {
      found = detail::stamp(w.handle, WM_PAINT, 0, 0);
    }
  });
  return found;
}

std::optional<Msg> due_timer_locked(ThreadQueue& q, const Filter& f, Nanos now, bool remove) {
  detail::WindowTimer* best = nullptr;
  for (detail::WindowTimer& t : q.timers) {
    if (t.due > now || !f.passes(t.hwnd, WM_TIMER))
      continue;
    if (!best || t.due < best->due || (t.due == best->due && t.seq < best->seq))
      best = &t;
  }
  if (!best)
    return std::nullopt;
  const Msg m = detail::stamp(best->hwnd, WM_TIMER, best->id, reinterpret_cast<LParam>(best->proc));
  // A timer that fell due several times over is delivered once, then runs a
  // full interval from now.
  if (remove)
    best->due = now + best->interval;
  return m;
}

enum class Taken { none, message, retry };

// The first posted message or input entry that passes the filter. Input is
// cooked without the lock; the queue may change meanwhile, so the caller
// scans again after a retry.
Taken take_posted(std::unique_lock<std::mutex>& held, ThreadQueue& q, const Filter& f, bool remove, Msg* out) {
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (it->kind == QueuedKind::posted) {
      if (!f.passes(it->msg.hwnd, it->msg.message))
        continue;
      *out = it->msg;
      if (remove)
        q.posted.erase(it);
      return Taken::message;
    }
    const Msg provisional = detail::provisional_input_locked(*it);
    if (!f.passes(provisional.hwnd, provisional.message))
      continue;
    if (!remove) {
      *out = provisional;
      return Taken::message;
    }
    const detail::QueuedMessage entry = *it;
    q.posted.erase(it);
    held.unlock();
    std::optional<Msg> cooked = detail::cook_input(entry);
    held.lock();
    if (!cooked)
      return Taken::retry;
    *out = *cooked;
    return Taken::message;
  }
  return Taken::none;
}

std::optional<Msg> retrieve(const std::shared_ptr<ThreadQueue>& q, const Filter& f, bool remove) {
  for (;;) {
    detail::serve_sends(q);
    auto held = lock();
    Msg m;
    const Taken taken = take_posted(held, *q, f, remove, &m);
    if (taken == Taken::message)
      return m;
    if (taken == Taken::retry)
      continue;
    if (auto paint = due_paint_locked(*q, f))
      return paint;
    const Nanos now = current_clock().now();
    if (auto timer = due_timer_locked(*q, f, now, remove))
      return timer;
    if (auto hover = detail::due_hover_locked(*q, now, f.hwnd, remove))
      return hover;
    if (q->quit_pending) {
      const Msg quit = detail::stamp(Hwnd{}, WM_QUIT, static_cast<WParam>(q->quit_code), 0);
      if (remove)
        q->quit_pending = false;
      return quit;
    }
    return std::nullopt;
  }
}

int poll_timeout_locked(const ThreadQueue& q) {
  if (current_clock().is_manual())
    return -1;  // only an advance moves time; it wakes every queue
  std::optional<Nanos> next = detail::next_hover_deadline_locked(q);
  for (const detail::WindowTimer& t : q.timers) {
    if (!next || t.due < *next)
      next = t.due;
  }
  if (!next)
    return -1;
  const int64_t ns = (*next - current_clock().now()).count();
  if (ns <= 0)
    return 0;
  return static_cast<int>(std::min<int64_t>((ns + 999'999) / 1'000'000, INT_MAX));
}

// The backend whose descriptors this queue's thread waits on, if any.
Backend* backend_of(const ThreadQueue& q) {
  auto held = lock();
  return sys().backend_thread == q.thread_id ? sys().backend : nullptr;
}

// What the queue's thread waits on: its wake-up, then the backend's
// descriptors.
std::vector<pollfd> wait_fds(const ThreadQueue& q, Backend* backend) {
  std::vector<pollfd> fds{{q.wake_fd, POLLIN, 0}};
  if (backend) {
    for (int fd : backend->event_fds())
      fds.push_back(pollfd{fd, POLLIN, 0});
  }
  return fds;
}

// After a wait: the readable backend descriptors go to the backend, and the
// wake-up is cleared (what woke it is found by the next retrieval).
void finish_wait(const ThreadQueue& q, Backend* backend, const std::vector<pollfd>& fds) {
  for (size_t i = 1; i < fds.size(); ++i) {
    if (fds[i].revents != 0)
      backend->on_event_fd_ready(fds[i].fd);
  }
  q.drain_wake();
}

// Sleeps until the queue is woken, a backend descriptor is readable or the
// next timer falls due.
void wait_for_input(const std::shared_ptr<ThreadQueue>& q) {
  int timeout = -1;
  {
    auto held = lock();
    timeout = poll_timeout_locked(*q);
  }
  Backend* backend = backend_of(*q);
  if (backend)
    backend->prepare_to_wait();
  std::vector<pollfd> fds = wait_fds(*q, backend);
  ::poll(fds.data(), fds.size(), timeout);
  finish_wait(*q, backend, fds);
}

bool stale_filter(Hwnd hwnd) {
  if (!hwnd)
    return false;
  auto held = lock();
  if (detail::find_locked(hwnd))
    return false;
  set_last_error(ERROR_INVALID_WINDOW_HANDLE);
  return true;
}

}  // namespace

MessageLoop::Wait MessageLoop::prepare_wait() {
  const auto& q = detail::current_queue();
  Backend* backend = backend_of(*q);
  if (backend)
    backend->prepare_to_wait();
  Wait wait;
  for (const pollfd& fd : wait_fds(*q, backend))
    wait.descriptors.push_back(fd.fd);
  auto held = lock();
  wait.timeout_ms = poll_timeout_locked(*q);
  return wait;
}

std::optional<int32_t> MessageLoop::dispatch_ready() {
  const auto& q = detail::current_queue();
  Backend* backend = backend_of(*q);
  // The outside wait is over; which backend descriptors it saw ready is
  // asked again without waiting.
  std::vector<pollfd> fds = wait_fds(*q, backend);
  if (fds.size() > 1)
    ::poll(fds.data() + 1, fds.size() - 1, 0);
  finish_wait(*q, backend, fds);
  return run_until_idle();
}

int32_t get_message(Msg* msg, Hwnd hwnd, uint32_t min, uint32_t max) {
  if (msg == nullptr || stale_filter(hwnd))
    return -1;
  const auto& q = detail::current_queue();
  const Filter f{hwnd, min, max};
  for (;;) {
    if (std::optional<Msg> m = retrieve(q, f, true)) {
      *msg = *m;
      return m->message == WM_QUIT ? 0 : 1;
    }
    wait_for_input(q);
  }
}

bool peek_message(Msg* msg, Hwnd hwnd, uint32_t min, uint32_t max, uint32_t remove) {
  if (msg == nullptr || stale_filter(hwnd))
    return false;
  std::optional<Msg> m = retrieve(detail::current_queue(), Filter{hwnd, min, max}, (remove & PM_REMOVE) != 0);
  if (!m)
    return false;
  *msg = *m;
  return true;
}

}  // namespace vq::win
