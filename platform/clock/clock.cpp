#include "platform/clock/clock.h"

#include <time.h>

#include <algorithm>
#include <new>
#include <shared_mutex>
#include <vector>

namespace vq::platform {
namespace {

std::mutex g_listeners_mu;
std::vector<ClockListener*> g_listeners;

// Never destroyed: threads that outlive static destruction at exit (the
// poll waiter, the multimedia timer) still read the clock. Built in static
// storage rather than on the heap, so a library that links this and is
// unloaded leaves no allocation behind.
SystemClock& system_clock() {
  alignas(SystemClock) static unsigned char storage[sizeof(SystemClock)];
  static SystemClock* clock = new (storage) SystemClock;
  return *clock;
}
// Reads of the installed clock share this lock; installing another clock
// takes it alone, so it waits for them. Never destroyed, for the same threads.
std::shared_mutex& clock_lock() {
  alignas(std::shared_mutex) static unsigned char storage[sizeof(std::shared_mutex)];
  static std::shared_mutex* lock = new (storage) std::shared_mutex;
  return *lock;
}
Clock* g_clock = nullptr;  // under clock_lock(); null: the system clock

std::vector<ClockListener*> listeners_copy() {
  std::lock_guard lock(g_listeners_mu);
  return g_listeners;
}

std::optional<Nanos> earliest_deadline(const std::vector<ClockListener*>& listeners) {
  std::optional<Nanos> next;
  for (ClockListener* l : listeners) {
    std::optional<Nanos> d = l->next_deadline();
    if (d && (!next || *d < *next))
      next = d;
  }
  return next;
}

}  // namespace

Nanos SystemClock::now() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return Nanos{static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec};
}

void add_clock_listener(ClockListener* listener) {
  std::lock_guard lock(g_listeners_mu);
  g_listeners.push_back(listener);
}

void remove_clock_listener(ClockListener* listener) {
  std::lock_guard lock(g_listeners_mu);
  g_listeners.erase(std::remove(g_listeners.begin(), g_listeners.end(), listener), g_listeners.end());
}

void ManualClock::advance(Nanos delta) {
  std::lock_guard serial(advance_mu_);
  const int64_t target = now_.load() + std::max<int64_t>(delta.count(), 0);
  const std::vector<ClockListener*> listeners = listeners_copy();
  for (;;) {
    const std::optional<Nanos> next = earliest_deadline(listeners);
    if (!next || next->count() > target)
      break;
    now_.store(std::max(now_.load(), next->count()));
    for (ClockListener* l : listeners)
      l->on_time_reached(Nanos{now_.load()});
    // A listener that keeps a deadline in the past would stall the advance.
    const std::optional<Nanos> after = earliest_deadline(listeners);
    if (after && after->count() <= now_.load())
      break;
  }
  now_.store(target);
  for (ClockListener* l : listeners)
    l->on_time_reached(Nanos{target});
}

ClockRead::ClockRead() {
  clock_lock().lock_shared();
  clock_ = g_clock ? g_clock : &system_clock();
}

ClockRead::~ClockRead() { clock_lock().unlock_shared(); }

ClockRead current_clock() { return ClockRead(); }

void set_clock(Clock* clock) {
  {
    std::unique_lock lock(clock_lock());
    g_clock = clock;
  }
  for (ClockListener* l : listeners_copy())
    l->on_clock_changed();
}

uint32_t get_tick_count() {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(current_clock().now()).count());
}

int64_t query_performance_counter() { return current_clock().now().count(); }

int64_t query_performance_frequency() { return 1'000'000'000; }

}  // namespace vq::platform
