// Internal: turning raw input into window messages on the receiving thread.
#pragma once

#include <optional>

#include "platform/window/window_system.h"

namespace vq::win::detail {

// The client message a queued input entry stands for, without side effects
// (lock held); used to filter and to answer a peek that does not remove.
Msg provisional_input_locked(const QueuedMessage& m);

// Turns input removed from the queue into the message to return, on the
// owning thread without the lock: hit test, cursor, activation, double
// clicks, leave tracking, caption drags and border resizes. Empty when the
// input was consumed or its window is gone.
std::optional<Msg> cook_input(const QueuedMessage& m);

// A WM_MOUSEHOVER that has fallen due for a window of `q` (lock held); when
// `remove` is set, hover tracking for that window ends.
std::optional<Msg> due_hover_locked(ThreadQueue& q, Nanos now, Hwnd filter, bool remove);
std::optional<Nanos> next_hover_deadline_locked(const ThreadQueue& q);

}  // namespace vq::win::detail
