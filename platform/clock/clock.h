// The one clock of the process: tick counts, the performance counter, timer
// deadlines, the time stamps of window messages, the task runners' timers and
// the deadlines of handle waits all read it.
//
// The process uses the monotonic system clock unless a test installs a
// ManualClock, under which time moves only when the test advances it; window
// timers, hover tracking, the multimedia timer, task-runner timers and wait
// time-outs then fire deterministically. Clocks are read from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace vq::platform {

using Nanos = std::chrono::nanoseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Nanos now() const = 0;
  // A manual clock never moves by itself: waiters wait for a wake-up, not for
  // a deadline.
  virtual bool is_manual() const = 0;
};

class SystemClock final : public Clock {
 public:
  Nanos now() const override;
  bool is_manual() const override { return false; }
};

// Something that keeps deadlines on the current clock (the multimedia timer,
// the waiting message queues, the handle waiter). Registered process-wide; called on the thread
// that advances a manual clock, or on installing another clock.
class ClockListener {
 public:
  virtual ~ClockListener() = default;
  // The earliest time this listener must be called at, if any.
  virtual std::optional<Nanos> next_deadline() = 0;
  // Time has reached `now` (a deadline or the end of an advance).
  virtual void on_time_reached(Nanos now) = 0;
  // Another clock was installed; deadlines must be re-read from it.
  virtual void on_clock_changed() = 0;
};

void add_clock_listener(ClockListener* listener);
void remove_clock_listener(ClockListener* listener);

class ManualClock final : public Clock {
 public:
  explicit ManualClock(Nanos start = Nanos{0}) : now_(start.count()) {}
  Nanos now() const override { return Nanos{now_.load()}; }
  bool is_manual() const override { return true; }

  // Moves time forward by `delta`. Time stops at every listener deadline on
  // the way, so a periodic timer runs as often as it would in real time; the
  // listeners run on the calling thread before this returns.
  void advance(Nanos delta);

 private:
  std::mutex advance_mu_;  // one advance at a time
  std::atomic<int64_t> now_;
};

// One read of the installed clock, as `current_clock().now()`. While it
// lives the clock it reads stays installed: `set_clock` returns only after
// every read of the clock it replaces has ended, so whoever installed a clock
// may destroy it as soon as it is replaced, whatever thread was reading it.
// Keep it to one expression; a thread holding one must not call set_clock.
class ClockRead {
 public:
  ClockRead(const ClockRead&) = delete;
  ClockRead& operator=(const ClockRead&) = delete;
  ~ClockRead();

  Nanos now() const { return clock_->now(); }
  bool is_manual() const { return clock_->is_manual(); }

 private:
  friend ClockRead current_clock();
  ClockRead();

  const Clock* clock_;
};

// The installed clock. `set_clock(nullptr)` restores the system clock; the
// caller keeps an installed clock alive until it is replaced.
ClockRead current_clock();
void set_clock(Clock* clock);

// Milliseconds of the current clock, wrapping at 2^32 like a tick count.
uint32_t get_tick_count();
// The performance counter counts nanoseconds.
int64_t query_performance_counter();
int64_t query_performance_frequency();

}  // namespace vq::platform
