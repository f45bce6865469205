// Message queues: one per thread, created the first time the thread uses the
// layer. Handles and thread ids may be used from any thread.
//
// Guarantees of a queue, in the order `get_message` delivers:
//  1. messages sent from other threads, run inside the retrieving call (never
//     returned) and in the order they were sent;
//  2. posted messages and input, in the order they were queued (per sending
//     thread that is the order of its posts; nothing is lost or reordered);
//  3. WM_PAINT for a window of the thread with an update area (not for
//     layered windows, which paint when they choose);
//  4. WM_TIMER for due timers, earliest first, then WM_MOUSEHOVER when due;
//  5. WM_QUIT once the queue holds nothing else.
// Posting to a window whose thread has ended fails. A cross-thread send
// blocks the sender, which keeps serving sends to its own thread meanwhile;
// it returns 0 when the target window is destroyed or its thread ends first.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/window/win_types.h"

namespace vq::win {

// False with ERROR_INVALID_WINDOW_HANDLE for a stale handle; a null handle
// posts to the calling thread.
bool post_message(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam);
// False with ERROR_INVALID_THREAD_ID when that thread has no queue.
bool post_thread_message(uint32_t thread_id, uint32_t message, WParam wparam, LParam lparam);
void post_quit_message(int32_t exit_code);
LResult send_message(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam);

// Waits until a message passes the filter (null window: any window of this
// thread and thread messages; min and max 0: any message). 1 for a message, 0
// for WM_QUIT (its wparam is the exit code), -1 for a stale window filter.
int32_t get_message(Msg* msg, Hwnd hwnd, uint32_t min, uint32_t max);
// As get_message without waiting; PM_REMOVE or PM_NOREMOVE. Sends are served
// either way. A peeked mouse message that is not removed is reported as its
// client message (the hit test runs when it is removed).
bool peek_message(Msg* msg, Hwnd hwnd, uint32_t min, uint32_t max, uint32_t remove);
// Calls the window procedure (or the timer procedure of a WM_TIMER that
// carries one); 0 for a stale window.
LResult dispatch_message(const Msg* msg);
// For key-down messages, queues the WM_CHAR / WM_SYSCHAR the key types on a
// US layout right behind it. True for every key-down.
bool translate_message(const Msg* msg);

uint32_t get_current_thread_id();
// The thread that owns the window, 0 for a stale handle.
uint32_t get_window_thread_id(Hwnd hwnd);

// Idle hooks of the calling thread, run by MessageLoop when the queue has
// gone empty after an idle-triggering message; a hook returns true to be
// called again while the queue stays empty. Run in the order added.
uint64_t add_idle_hook(std::function<bool()> hook);
void remove_idle_hook(uint64_t id);
// Every message except mouse moves, non-client mouse moves, WM_PAINT and the
// caret timer WM_SYSTIMER.
bool is_idle_triggering(uint32_t message);

}  // namespace vq::win
