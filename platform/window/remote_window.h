// Windows of other processes of the same user: finding one by class and
// title, asking whether it is visible or minimised, showing it, posting it a
// message and handing it bytes with WM_COPYDATA, in place of the
// session-wide reach of window handles and messages.
//
// A process opts in with serve_remote_windows(): it then listens on a socket
// named by its process id in the private folder "windows" of the user's
// runtime folder (platform/ipc/user_socket.h: both ends check that the peer
// is the same user), and answers for its windows (a lookup finds top-level
// ones; any handle can be guessed). Lookups ask every serving process but the
// caller's own (find_window covers that); sockets left by processes that
// ended are removed on the way.
//
// What crosses: show commands, run on the window's thread; posted messages
// and WM_COPYDATA (at most kMaxCopyDataBytes, delivered on the window's
// thread with wparam null) only where the window declared them
// (set_remote_message_filter): a window takes nothing from outside until it
// does. A declared message comes only from WM_USER up (the system's own carry
// pointers or change state only the system changes) and only with parameter
// values inside its declared bounds, so nothing another process hands over
// can be taken for an address of this one. A refusal fails the sender's call
// at once and is logged, once per window and message. A handle found this
// way is only meaningful to these functions. Every call waits at most its
// time-out (a hung process does not hang the caller); while a copy is
// delivered the caller's own windows are not served. A serving process
// answers its connections together, so a client that stalls, or a window
// slow over a delivery, holds up only its own request.
//
// Any thread. Nothing throws; failures give false, nullopt or an empty
// RemoteWindow.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// Inclusive bounds on one value another process hands a window: a message
// parameter (an lparam is compared as its unsigned 64-bit pattern, so a
// negative one is a large number) or the kind (dw_data) of a WM_COPYDATA.
struct RemoteValues {
  uint64_t low = 0;
  uint64_t high = 0;  // by default 0 alone
  bool holds(uint64_t value) const { return low <= value && value <= high; }
};
inline constexpr RemoteValues remote_only(uint64_t value) { return RemoteValues{value, value}; }
inline constexpr RemoteValues kRemoteAny32{0, 0xFFFFFFFFu};
inline constexpr RemoteValues kRemoteAnyValue{0, UINT64_MAX};

// A posted message a window takes from other processes, with the bounds of
// its parameters. The window's procedure must read them as plain values.
struct RemoteMessage {
  uint32_t message = 0;
  RemoteValues wparam;
  RemoteValues lparam;
};

// What other processes may hand one window: posted messages from WM_USER up
// with these numbers and parameters, and WM_COPYDATA of these kinds (the
// bytes are copied by the layer, so the window sees only values). Anything
// else from outside is refused: the sender's call fails and the window sees
// nothing.
struct RemoteMessageFilter {
  std::vector<RemoteMessage> messages;
  std::vector<RemoteValues> copy_kinds;
  bool takes_post(uint32_t message, WParam wparam, LParam lparam) const;
  bool takes_copy(uintptr_t kind) const;
};

// Declares what a window of this process takes from other processes, for
// the life of the window (a later call replaces it); false for a stale
// handle. Any thread.
bool set_remote_message_filter(Hwnd hwnd, RemoteMessageFilter filter);

// Where the window server's refusals are told; standard error when empty.
using RemoteLog = std::function<void(std::u16string_view line)>;

// Starts answering other processes; false with a reason when the socket
// cannot be had. A second call while serving changes nothing and is true.
bool serve_remote_windows(std::string* error, RemoteLog log = {});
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
// False for a message the window did not declare (or with parameters outside
// its bounds), a window that is gone, or no answer.
bool remote_post_message(const RemoteWindow& window, uint32_t message, WParam wparam, LParam lparam);
// While the calling thread's window procedure handles a WM_COPYDATA of
// another process: that process's id as it was when it connected (the
// window may check who sent it). 0 otherwise, this process's own sends
// included.
int32_t remote_copy_data_sender();

// Sends WM_COPYDATA and waits up to `timeout_ms` for the window procedure;
// its answer goes to `result`. False, with 0 in `result`, when not delivered
// and answered in time (a kind the window did not declare fails at once).
bool remote_send_copy_data(const RemoteWindow& window, uintptr_t dw_data, std::span<const uint8_t> bytes,
                           uint32_t timeout_ms, LResult* result);

}  // namespace vq::win
