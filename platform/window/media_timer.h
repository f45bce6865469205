// The multimedia-style timer: one-shot or periodic callbacks at a millisecond
// interval, independent of any message queue.
//
// Under the system clock the callbacks run on one timer thread of this layer;
// under a ManualClock they run on the thread that advances the clock, once per
// period passed, in due order. A callback should only post a message: it must
// not block. `time_kill_event` stops future calls; a call already running on
// the timer thread may still finish after it returns.
#pragma once

#include <cstdint>

namespace vq::win {

inline constexpr uint32_t TIME_ONESHOT = 0;
inline constexpr uint32_t TIME_PERIODIC = 1;

inline constexpr uint32_t MMSYSERR_NOERROR = 0;
inline constexpr uint32_t MMSYSERR_INVALPARAM = 11;

using MediaTimerProc = void (*)(uint32_t timer_id, uintptr_t user);

// Returns the timer's id, or 0 when the delay is outside 1 .. 1000000 ms or
// there is no callback. The resolution is accepted and ignored.
uint32_t time_set_event(uint32_t delay_ms, uint32_t resolution_ms, MediaTimerProc proc, uintptr_t user, uint32_t flags);
// MMSYSERR_NOERROR, or MMSYSERR_INVALPARAM for an unknown id (0 included).
uint32_t time_kill_event(uint32_t timer_id);

// Forgets every timer (a desktop being torn down).
void reset_media_timers();

}  // namespace vq::win
