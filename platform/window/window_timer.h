// Window timers: WM_TIMER at an interval on the thread that owns the window
// (or, without a window, on the calling thread). A timer that falls due
// several times before its thread looks is delivered once; the next interval
// runs from that delivery. Timers die with their window. Any thread.
#pragma once

#include <cstdint>

#include "platform/window/win_types.h"

namespace vq::win {

inline constexpr uint32_t USER_TIMER_MINIMUM = 0x0000000A;
inline constexpr uint32_t USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// Starts or restarts timer `id` of `hwnd`; the interval is clamped to
// USER_TIMER_MINIMUM .. USER_TIMER_MAXIMUM ms. Without a window a new id is
// chosen (unless `id` names a timer of the calling thread) and returned.
// Returns 0 for a stale window.
uintptr_t set_timer(Hwnd hwnd, uintptr_t id, uint32_t elapse_ms, TimerProc proc);
bool kill_timer(Hwnd hwnd, uintptr_t id);

}  // namespace vq::win
