#include "platform/window/media_timer.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/thread/thread.h"
#include "platform/window/clock.h"

namespace vq::win {
namespace {

constexpr uint32_t kMaxDelayMs = 1'000'000;

struct Entry {
  Nanos due;
  Nanos period;
  bool periodic;
  MediaTimerProc proc;
  uintptr_t user;
};

class MediaTimers final : public ClockListener {
 public:
  MediaTimers() { add_clock_listener(this); }
  ~MediaTimers() override {
    remove_clock_listener(this);
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable())
      thread_.join();
  }

  uint32_t add(uint32_t delay_ms, MediaTimerProc proc, uintptr_t user, bool periodic) {
    std::lock_guard lock(mu_);
    const uint32_t id = next_id_++;
    if (next_id_ == 0)
      next_id_ = 1;
    const Nanos period = std::chrono::milliseconds(delay_ms);
    entries_[id] = Entry{current_clock().now() + period, period, periodic, proc, user};
    if (!thread_.joinable())
      thread_ = platform::Thread("Media Timer", [this] { run(); });
    cv_.notify_all();
    return id;
  }

  bool kill(uint32_t id) {
    std::lock_guard lock(mu_);
    return entries_.erase(id) != 0;
  }

  void clear() {
    std::lock_guard lock(mu_);
    entries_.clear();
  }

  std::optional<Nanos> next_deadline() override {
    if (!current_clock().is_manual())
      return std::nullopt;
    std::lock_guard lock(mu_);
    return earliest_locked();
  }

  void on_time_reached(Nanos now) override {
    if (current_clock().is_manual())
      fire_due(now);
  }

  void on_clock_changed() override { cv_.notify_all(); }

 private:
  std::optional<Nanos> earliest_locked() const {
    std::optional<Nanos> next;
    for (const auto& [id, e] : entries_) {
      if (!next || e.due < *next)
        next = e.due;
    }
    return next;
  }

  // Runs every entry due at `now`, earliest first, each without the lock held.
  void fire_due(Nanos now) {
    for (;;) {
      uint32_t id = 0;
      Entry fired{};
      {
        std::lock_guard lock(mu_);
        auto best = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
          if (it->second.due <= now && (best == entries_.end() || it->second.due < best->second.due))
            best = it;
        }
        if (best == entries_.end())
          return;
        id = best->first;
        fired = best->second;
        if (fired.periodic) {
          // Periods keep their phase; a stalled system clock skips missed runs
          // instead of firing them in a burst.
          best->second.due += fired.period;
          if (best->second.due <= now)
            best->second.due = now + fired.period;
        } else {
          entries_.erase(best);
        }
      }
      fired.proc(id, fired.user);
    }
  }

  // The timer thread serves the system clock; under a manual clock it only
  // waits for the clock to change back.
  void run() {
    std::unique_lock lock(mu_);
    while (!stop_) {
      const std::optional<Nanos> next = earliest_locked();
      if (current_clock().is_manual() || !next) {
        cv_.wait(lock);
        continue;
      }
      const Nanos now = current_clock().now();
      if (*next > now) {
        cv_.wait_for(lock, *next - now);
        continue;
      }
      lock.unlock();
      fire_due(now);
      lock.lock();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::map<uint32_t, Entry> entries_;
  uint32_t next_id_ = 1;
  bool stop_ = false;
  platform::Thread thread_;
};

MediaTimers& media_timers() {
  static MediaTimers timers;
  return timers;
}

}  // namespace

uint32_t time_set_event(uint32_t delay_ms, uint32_t /*resolution_ms*/, MediaTimerProc proc, uintptr_t user,
                        uint32_t flags) {
  if (proc == nullptr || delay_ms == 0 || delay_ms > kMaxDelayMs)
    return 0;
  return media_timers().add(delay_ms, proc, user, (flags & TIME_PERIODIC) != 0);
}

uint32_t time_kill_event(uint32_t timer_id) {
  return media_timers().kill(timer_id) ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
}

void reset_media_timers() { media_timers().clear(); }

}  // namespace vq::win
