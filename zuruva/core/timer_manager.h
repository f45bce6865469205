// The framework's one timer service: animations, caret blinks, auto-repeat
// and the like run as entries of a heap ordered by due time, on the UI
// thread that called Init.
//
// One periodic multimedia timer of the windowing layer wakes the service: at
// 16 ms while the earliest entry is due within a second, otherwise shortly
// (2 ms) after that entry's due time; none while the heap is empty. The
// timer's callback only posts UIM_TIMER to the service's message-only
// window, whose procedure runs Process. There is no call to remove an entry:
// it ends when its repeat count is used up, or when its owner's liveness
// block is found gone at its due time (then it is dropped without running).
// Due times read the performance counter of the windowing layer's clock, so
// a ManualClock drives the service deterministically.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "zuruva/core/basics.h"
#include "zuruva/core/weak.h"

namespace zuruva {

inline constexpr uint32_t UIM_TIMER = 0x0401;  // WM_USER + 1
inline constexpr const char16_t* kTimerClassName = u"ZURUVA_TIMER_CLASS";

struct TimerEntry {
  std::function<void()> callback;
  int64_t interval = 0;  // counter ticks
  int32_t repeat = 0;    // -1 for ever; n > 0: n more runs including the next
  int64_t due = 0;       // counter ticks
  WeakRef owner;
};

class TimerManager {
 public:
  static constexpr uint32_t kFastMs = 16;

  static TimerManager& Get();

  // Queues `callback` to run every `interval_ms` (repeat -1) or `repeat`
  // times, while `owner` lives. Returns 0; -1 (nothing queued) before Start,
  // for an empty callback or an interval below 1 ms.
  int AddTimer(WeakRef owner, std::function<void()> callback, int interval_ms, int repeat);
  // Runs every due entry; called by the timer window on UIM_TIMER.
  void Process();
  // Re-arms the periodic multimedia timer at `delay_ms`.
  void Arm(uint32_t delay_ms);

  // Registers the window class, makes the message-only window and reads the
  // counter frequency (part of Init); false when the window cannot be made.
  bool Start();
  // Drops every entry, kills the multimedia timer and destroys the window.
  void Stop();

  // State for tests and diagnosis.
  size_t pending() const { return entries_.size(); }
  uint32_t timer_id() const { return timer_id_; }
  bool fast_armed() const { return fast_armed_; }
  uint32_t armed_delay_ms() const { return timer_id_ != 0 ? armed_delay_ms_ : 0; }
  Hwnd window() const { return window_; }

 private:
  void Push(TimerEntry entry);

  std::vector<TimerEntry> entries_;  // a min-heap by due time
  int64_t frequency_ = 0;
  bool fast_armed_ = false;
  uint32_t timer_id_ = 0;
  uint32_t armed_delay_ms_ = 0;
  Hwnd window_;
};

// The multimedia timer's callback: posts UIM_TIMER to the window in `user`.
void TimerCallback(uint32_t timer_id, uintptr_t user);
vq::win::LResult TimerWndProc(Hwnd hwnd, uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam);

}  // namespace zuruva
