// The windowing layer reads the process clock (platform/clock/clock.h); these
// names keep the layer's own spelling.
#pragma once

#include "platform/clock/clock.h"

namespace vq::win {

using platform::add_clock_listener;
using platform::Clock;
using platform::ClockListener;
using platform::current_clock;
using platform::get_tick_count;
using platform::ManualClock;
using platform::Nanos;
using platform::query_performance_counter;
using platform::query_performance_frequency;
using platform::remove_clock_listener;
using platform::set_clock;
using platform::SystemClock;

}  // namespace vq::win
