// Windows of other processes of the same user: finding one by class and
// title, asking whether it is visible or minimised, showing it, posting it a
// message and handing it bytes with WM_COPYDATA, in place of the
// session-wide reach of window handles and messages.
//
// A process opts in with serve_remote_windows(): it then listens on a socket
// named by its process id in the private folder "windows" of the user's
// runtime folder (platform/ipc/user_socket.h: both ends check that the peer
// is the same user), and answers for its top-level windows. Lookups ask
// every serving process but the caller's own (find_window covers that);
// sockets left by processes that ended are removed on the way.
//
// What crosses: posted messages only from WM_USER up (the system's own
// messages carry pointers or change state only the system changes), with
// plain wparam and lparam values; WM_COPYDATA with at most kMaxCopyDataBytes,
// delivered on the window's thread with wparam null; show commands run on
// the window's thread. A window may narrow that to an allow-list
// (set_remote_message_filter): its own process's messages may carry
// pointers and promises another process cannot be held to. A handle found this way is only meaningful to these
// functions. Every call waits at most its time-out (a hung process does not
// hang the caller); while a copy is delivered the caller's own windows are
// not served.
//
// Any thread. Nothing throws; failures give false, nullopt or an empty
// RemoteWindow.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/window/win_types.h"

namespace vq::win {

inline constexpr uint32_t kMaxCopyDataBytes = 16u << 20;

struct RemoteWindow {
  int32_t pid = 0;
  uint64_t handle = 0;  // the window's handle inside its own process
  explicit operator bool() const { return handle != 0; }
};

struct RemoteWindowState {
  bool visible = false;
  bool iconic = false;
};

// What other processes may hand one window: posted messages with these
// numbers, and WM_COPYDATA with these kinds (dw_data). Everything else from
// outside is refused: the sender's call fails and the window sees nothing.
struct RemoteMessageFilter {
  std::vector<uint32_t> messages;
  std::vector<uintptr_t> copy_kinds;
};

// Gives a window of this process its allow-list for the life of the window;
// false for a stale handle. A window without one takes every message from
// WM_USER up and every WM_COPYDATA. Any thread.
bool set_remote_message_filter(Hwnd hwnd, RemoteMessageFilter filter);

// Starts answering other processes; false with a reason when the socket
// cannot be had. A second call while serving changes nothing and is true.
bool serve_remote_windows(std::string* error);
// Stops answering and removes the socket; a delivery in progress is
// abandoned (the window still gets it). Call before the windows go.
void stop_serving_remote_windows();

// The first top-level window (hidden ones included) of another serving
// process whose class and title match, ignoring case; null matches any.
RemoteWindow find_remote_window(const char16_t* class_name, const char16_t* title);

// Nothing when the window is gone or its process does not answer.
std::optional<RemoteWindowState> remote_window_state(const RemoteWindow& window);
// False when the window is gone or its process does not answer.
bool remote_show_window(const RemoteWindow& window, int32_t command);
// False for messages below WM_USER or outside the window's allow-list, a
// window that is gone, or no answer.
bool remote_post_message(const RemoteWindow& window, uint32_t message, WParam wparam, LParam lparam);
// While the calling thread's window procedure handles a WM_COPYDATA of
// another process: that process's id as it was when it connected (the
// window may check who sent it). 0 otherwise, this process's own sends
// included.
int32_t remote_copy_data_sender();

// Sends WM_COPYDATA and waits up to `timeout_ms` for the window procedure;
// its answer goes to `result`. False when not delivered and answered in time.
bool remote_send_copy_data(const RemoteWindow& window, uintptr_t dw_data, std::span<const uint8_t> bytes,
                           uint32_t timeout_ms, LResult* result);

}  // namespace vq::win
