#include "platform/window/window_system.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include "platform/window/backend.h"
#include "platform/window/errors.h"
#include "platform/window/window_styles.h"

namespace vq::win::detail {
namespace {

constexpr uint32_t kMaxGeneration = 0x7FFFFFFF;

// A manual clock only moves when a test advances it; every waiting queue
// must then look at its timers again.
class QueueWaker final : public ClockListener {
 public:
  std::optional<Nanos> next_deadline() override { return std::nullopt; }
  void on_time_reached(Nanos) override { wake(); }
  void on_clock_changed() override { wake(); }

 private:
  static void wake() {
    auto held = lock();
    wake_all_queues_locked();
  }
};

void shutdown_queue(const std::shared_ptr<ThreadQueue>& q);

struct QueueHolder {
  std::shared_ptr<ThreadQueue> q;
  ~QueueHolder() {
    if (q)
      shutdown_queue(q);
  }
};

thread_local QueueHolder t_queue;

uint32_t slot_index(Hwnd h) { return static_cast<uint32_t>(h.value & 0xFFFFFFFF) - 1; }
uint32_t slot_generation(Hwnd h) { return static_cast<uint32_t>(h.value >> 32); }

bool region_hit_locked(const WindowRecord& w, Point screen) {
  if (!screen_rect_locked(w).contains(screen))
    return false;
  if (!w.region)
    return true;
  const Point origin = screen_origin_locked(w);
  return w.region->contains(Point{screen.x - origin.x, screen.y - origin.y});
}

Hwnd descend_locked(const WindowRecord& w, Point screen) {
  for (Hwnd c : w.children) {
    const WindowRecord* child = find_locked(c);
    if (child && is_shown_locked(*child) && !(child->style & WS_DISABLED) && region_hit_locked(*child, screen)) {
      return descend_locked(*child, screen);
    }
  }
  return w.handle;
}

// Hands a record to another thread's inbox and waits for it, serving sends
// addressed to this thread meanwhile so two threads sending to each other
// never deadlock.
LResult send_and_wait(std::unique_lock<std::mutex>& held, ThreadQueue& target, const std::shared_ptr<SendRecord>& rec) {
  const std::shared_ptr<ThreadQueue>& self = current_queue();
  if (!target.alive)
    return 0;
  rec->sender = self;
  target.inbox.push_back(rec);
  target.wake();
  held.unlock();
  for (;;) {
    serve_sends(self);
    {
      auto relock = lock();
      if (rec->done)
        return rec->result;
    }
    pollfd pfd{self->wake_fd, POLLIN, 0};
    ::poll(&pfd, 1, -1);
    self->drain_wake();
  }
}

void finish_send(const std::shared_ptr<SendRecord>& rec, LResult result) {
  std::shared_ptr<ThreadQueue> sender;
  {
    auto held = lock();
    rec->result = result;
    rec->done = true;
    sender = rec->sender;
  }
  if (sender)
    sender->wake();
}

// A thread that ends takes its windows with it: they are dropped without
// messages (their procedures may belong to objects already gone), and sends
// still waiting for it return 0.
void shutdown_queue(const std::shared_ptr<ThreadQueue>& q) {
  std::vector<Hwnd> dropped;
  std::deque<std::shared_ptr<SendRecord>> inbox;
  Backend* backend = nullptr;
  {
    auto held = lock();
    q->alive = false;
    inbox.swap(q->inbox);
    for_each_window_locked([&](WindowRecord& w) {
      if (w.queue == q)
        dropped.push_back(w.handle);
    });
    for (Hwnd h : dropped) {
      if (find_locked(h))
        release_locked(h);
    }
    std::lock_guard registry(sys().queues_mu);
    auto& queues = sys().queues;
    queues.erase(std::remove_if(queues.begin(), queues.end(),
                                [&](const std::weak_ptr<ThreadQueue>& w) {
                                  auto p = w.lock();
                                  return !p || p == q;
                                }),
                 queues.end());
    backend = sys().backend;
  }
  for (const auto& rec : inbox)
    finish_send(rec, 0);
  if (backend) {
    for (Hwnd h : dropped)
      backend->on_window_destroyed(h);
  }
}

}  // namespace

ThreadQueue::ThreadQueue(uint32_t tid) : thread_id(tid), wake_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ThreadQueue::~ThreadQueue() {
  if (wake_fd >= 0)
    ::close(wake_fd);
}

void ThreadQueue::wake() const {
  if (wake_pending.exchange(true))
    return;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_fd, &one, sizeof one);
}

// Read, then clear: a wake-up written between the two is read again later,
// while one skipped between them is seen by the owner's next look.
// Clearing first could read away a write whose flag stays set, and every
// later wake-up would be skipped.
void ThreadQueue::drain_wake() const {
  uint64_t count = 0;
  [[maybe_unused]] ssize_t n = ::read(wake_fd, &count, sizeof count);
  wake_pending.store(false);
}

System& sys() {
  static System* system = [] {
    static QueueWaker waker;
    add_clock_listener(&waker);
    return new System;  // lives for the whole process: thread exits may still reach it
  }();
  return *system;
}

std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(sys().mu); }

uint32_t current_thread_id() { return static_cast<uint32_t>(::gettid()); }

const std::shared_ptr<ThreadQueue>& current_queue() {
  if (!t_queue.q) {
    t_queue.q = std::make_shared<ThreadQueue>(current_thread_id());
    std::lock_guard registry(sys().queues_mu);
    sys().queues.push_back(t_queue.q);
  }
  return t_queue.q;
}

WindowRecord* find_locked(Hwnd h) {
  if (h.value == 0 || slot_generation(h) == 0 || slot_generation(h) > kMaxGeneration)
    return nullptr;
  const uint32_t index = slot_index(h);
  auto& slots = sys().slots;
  if (index >= slots.size())
    return nullptr;
  Slot& s = slots[index];
  if (!s.rec || s.generation != slot_generation(h))
    return nullptr;
  return s.rec.get();
}

WindowRecord* find_or_fail_locked(Hwnd h) {
  WindowRecord* w = find_locked(h);
  if (!w)
    set_last_error(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

Hwnd allocate_locked(std::unique_ptr<WindowRecord> rec) {
  auto& s = sys();
  uint32_t index = 0;
  if (!s.free_slots.empty()) {
    index = s.free_slots.front();
    s.free_slots.erase(s.free_slots.begin());
  } else {
    index = static_cast<uint32_t>(s.slots.size());
    s.slots.push_back(Slot{});
  }
  Slot& slot = s.slots[index];
  if (slot.generation == 0 || slot.generation >= kMaxGeneration)
    slot.generation = 1;
  const Hwnd h{static_cast<uint64_t>(slot.generation) << 32 | (index + 1)};
  rec->handle = h;
  slot.rec = std::move(rec);
  return h;
}

void release_locked(Hwnd h) {
  WindowRecord* w = find_locked(h);
  if (!w)
    return;
  for (Hwnd c : std::vector<Hwnd>(w->children))
    release_locked(c);
  auto& s = sys();
  auto& list = siblings_locked(*w);
  list.erase(std::remove(list.begin(), list.end(), h), list.end());
  auto& timers = w->queue->timers;
  timers.erase(std::remove_if(timers.begin(), timers.end(), [h](const WindowTimer& t) { return t.hwnd == h; }),
               timers.end());
  auto& posted = w->queue->posted;
  posted.erase(std::remove_if(posted.begin(), posted.end(), [h](const QueuedMessage& m) { return m.msg.hwnd == h; }),
               posted.end());
  if (w->queue->size_move && w->queue->size_move->hwnd == h)
    w->queue->size_move.reset();
  if (s.focus == h)
    s.focus = Hwnd{};
  if (s.capture == h)
    s.capture = Hwnd{};
  if (s.active == h)
    s.active = Hwnd{};
  const uint32_t index = slot_index(h);
  s.slots[index].rec.reset();
  s.slots[index].generation++;
  s.free_slots.push_back(index);
}

Point screen_origin_locked(const WindowRecord& w) {
  if (const WindowRecord* p = (w.style & WS_CHILD) ? find_locked(w.parent) : nullptr) {
    const Point o = screen_origin_locked(*p);
    return Point{o.x + w.rect.left, o.y + w.rect.top};
  }
  return Point{w.rect.left, w.rect.top};
}

Rect screen_rect_locked(const WindowRecord& w) {
  const Point o = screen_origin_locked(w);
  return Rect{o.x, o.y, o.x + w.rect.width(), o.y + w.rect.height()};
}

Hwnd top_level_of_locked(Hwnd h) {
  for (const WindowRecord* w = find_locked(h); w; w = find_locked(w->parent)) {
    if (!(w->style & WS_CHILD))
      return w->handle;
  }
  return Hwnd{};
}

bool is_visible_locked(const WindowRecord& w) {
  for (const WindowRecord* p = &w; p; p = (p->style & WS_CHILD) ? find_locked(p->parent) : nullptr) {
    if (!(p->style & WS_VISIBLE))
      return false;
  }
  return true;
}

bool in_subtree_locked(Hwnd root, Hwnd h) {
  for (const WindowRecord* w = find_locked(h); w; w = (w->style & WS_CHILD) ? find_locked(w->parent) : nullptr) {
    if (w->handle == root)
      return true;
  }
  return false;
}

bool is_shown_locked(const WindowRecord& w) {
  if (w.message_only || !is_visible_locked(w))
    return false;
  const WindowRecord* top = find_locked(top_level_of_locked(w.handle));
  return top && !top->minimized;
}

std::vector<Hwnd>& siblings_locked(const WindowRecord& w) {
  if (WindowRecord* p = (w.style & WS_CHILD) ? find_locked(w.parent) : nullptr)
    return p->children;
  return sys().top_level;
}

Hwnd window_at_locked(Point screen) {
  Backend* backend = sys().backend;
  for (Hwnd h : sys().top_level) {
    const WindowRecord* w = find_locked(h);
    if (!w || !is_shown_locked(*w) || !region_hit_locked(*w, screen))
      continue;
    if (w->ex_style & WS_EX_LAYERED) {
      if (w->ex_style & WS_EX_TRANSPARENT)
        continue;
      const Point o = screen_origin_locked(*w);
      if (!backend || backend->is_transparent_at(h, Point{screen.x - o.x, screen.y - o.y}))
        continue;
    }
    return descend_locked(*w, screen);
  }
  return Hwnd{};
}

LResult call_window_proc(Hwnd h, uint32_t message, WParam wparam, LParam lparam) {
  WndProc proc = nullptr;
  {
    auto held = lock();
    if (const WindowRecord* w = find_locked(h))
      proc = w->proc;
  }
  return proc ? proc(h, message, wparam, lparam) : 0;
}

void serve_sends(const std::shared_ptr<ThreadQueue>& q) {
  for (;;) {
    std::shared_ptr<SendRecord> rec;
    {
      auto held = lock();
      if (q->inbox.empty())
        return;
      rec = q->inbox.front();
      q->inbox.pop_front();
    }
    LResult result = 0;
    if (rec->call) {
      rec->call();
    } else {
      result = call_window_proc(rec->hwnd, rec->message, rec->wparam, rec->lparam);
    }
    finish_send(rec, result);
  }
}

LResult send_to_window(Hwnd h, uint32_t message, WParam wparam, LParam lparam) {
  auto held = lock();
  WindowRecord* w = find_locked(h);
  if (!w)
    return 0;
  if (w->queue == current_queue()) {
    held.unlock();
    return call_window_proc(h, message, wparam, lparam);
  }
  auto rec = std::make_shared<SendRecord>();
  rec->hwnd = h;
  rec->message = message;
  rec->wparam = wparam;
  rec->lparam = lparam;
  return send_and_wait(held, *w->queue, rec);
}

bool run_on_window_thread(Hwnd h, std::function<void()> call) {
  auto held = lock();
  WindowRecord* w = find_locked(h);
  if (!w)
    return false;
  if (w->queue == current_queue()) {
    held.unlock();
    call();
    return true;
  }
  auto rec = std::make_shared<SendRecord>();
  rec->hwnd = h;
  rec->call = std::move(call);
  send_and_wait(held, *w->queue, rec);
  return true;
}

bool enqueue_locked(ThreadQueue& q, QueuedMessage m) {
  if (!q.alive)
    return false;
  q.posted.push_back(std::move(m));
  q.wake();
  return true;
}

Msg stamp(Hwnd h, uint32_t message, WParam wparam, LParam lparam) {
  return Msg{h, message, wparam, lparam, get_tick_count(), sys().cursor_pos};
}

void wake_all_queues_locked() {
  for (const auto& q : all_queues())
    q->wake();
}

std::vector<std::shared_ptr<ThreadQueue>> all_queues() {
  std::lock_guard registry(sys().queues_mu);
  std::vector<std::shared_ptr<ThreadQueue>> out;
  for (const auto& weak : sys().queues) {
    if (auto q = weak.lock())
      out.push_back(std::move(q));
  }
  return out;
}

void invalidate_locked(WindowRecord& w, const Rect* area, bool erase) {
  const Rect client{0, 0, w.rect.width(), w.rect.height()};
  const Rect r = area ? intersect(*area, client) : client;
  if (r.empty())
    return;
  w.update = bounds_union(w.update, r);
  w.update_erase = w.update_erase || erase;
  w.queue->wake();
}

}  // namespace vq::win::detail
