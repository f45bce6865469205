// Internal state of the windowing layer: the handle table, the per-thread
// message queues and the desktop-wide input state, all under one mutex.
//
// Rule of the layer: the mutex is never held while a window procedure, timer
// procedure, idle hook or backend call runs (the one exception is
// Backend::is_transparent_at, documented there). Code takes what it needs
// under the lock, lets go, then calls out.
#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/clock.h"
#include "platform/window/cursors.h"
#include "platform/window/input_injection.h"
#include "platform/window/region.h"
#include "platform/window/win_types.h"

namespace vq::win {
class Backend;
struct IconImage;
struct RemoteMessageFilter;
}  // namespace vq::win

namespace vq::win::detail {

struct ThreadQueue;

// A cross-thread send (or a call to run on the window's thread), waiting in
// the target thread's inbox until it is served or the target dies.
struct SendRecord {
  Hwnd hwnd;
  uint32_t message = 0;
  WParam wparam = 0;
  LParam lparam = 0;
  std::function<void()> call;
  LResult result = 0;
  bool done = false;
  std::shared_ptr<ThreadQueue> sender;
};

enum class QueuedKind { posted, mouse, key };
enum class MouseAction { move, down, up, wheel };

struct RawMouse {
  MouseAction action = MouseAction::move;
  MouseButton button = MouseButton::left;
  Point screen;
  int32_t wheel_delta = 0;
};

struct RawKey {
  uint32_t vk = 0;
  bool down = false;
  std::optional<std::u16string> typed;  // the display layout's characters, when it has its own
};

// Posted messages and raw input share one FIFO; input is turned into window
// messages (hit test, cursor, activation) when its thread retrieves it.
struct QueuedMessage {
  QueuedKind kind = QueuedKind::posted;
  Msg msg;
  RawMouse mouse;
  RawKey key;
};

struct WindowTimer {
  Hwnd hwnd;
  uintptr_t id = 0;
  Nanos interval{0};
  Nanos due{0};
  TimerProc proc = nullptr;
  uint64_t seq = 0;  // creation order breaks ties between equal due times
};

struct ClickMemory {
  bool valid = false;
  Hwnd hwnd;
  MouseButton button = MouseButton::left;
  bool client = true;
  Point screen;
  uint32_t time = 0;  // tick count of the press
};

// A caption drag or border resize in progress (the default SC_MOVE/SC_SIZE).
struct SizeMove {
  Hwnd hwnd;
  int32_t hit = 0;
  Point start_cursor;
  Rect start_rect;
  Point min_track;
  Point max_track;
};

struct IdleHookEntry {
  uint64_t id = 0;
  std::function<bool()> hook;
};

struct ThreadQueue {
  explicit ThreadQueue(uint32_t tid);
  ~ThreadQueue();
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;
  // A wake-up already pending is not written again: the owner clears it
  // after reading it and before it looks at what woke it, so whatever came
  // before a skipped write is seen by that look.
  void wake() const;        // any thread
  void drain_wake() const;  // owner thread, before it re-checks what woke it

  const uint32_t thread_id;
  const int wake_fd;
  mutable std::atomic<bool> wake_pending{false};
  bool alive = true;
  std::deque<QueuedMessage> posted;
  std::deque<std::shared_ptr<SendRecord>> inbox;
  bool quit_pending = false;
  int32_t quit_code = 0;
  std::vector<WindowTimer> timers;
  bool idle_armed = true;
  std::vector<IdleHookEntry> idle_hooks;
  ClickMemory last_click;
  std::optional<SizeMove> size_move;
  // What the last key-down retrieved here types, when the display's own layout
  // said so; translate_message uses the US layout otherwise.
  std::optional<std::u16string> typed_by_last_key;
};

struct WindowClassRecord {
  std::u16string name;
  WndProc proc = nullptr;
  uint32_t style = 0;
  Cursor cursor;
};

struct WindowRecord {
  Hwnd handle;
  std::shared_ptr<const WindowClassRecord> cls;
  std::shared_ptr<ThreadQueue> queue;
  WndProc proc = nullptr;
  Hwnd parent;  // WS_CHILD windows only
  Hwnd owner;   // owned pop-ups only
  bool message_only = false;
  std::u16string title;
  uint32_t style = 0;
  uint32_t ex_style = 0;
  intptr_t user_data = 0;
  intptr_t id = 0;
  Rect rect;         // parent-client coordinates for a child, screen otherwise
  Rect normal_rect;  // where a maximised or minimised window returns to
  bool minimized = false;
  bool maximized = false;
  std::optional<Region> region;  // window coordinates
  Rect update;                   // bounds of the area waiting for WM_PAINT
  bool update_erase = false;
  bool destroying = false;
  std::vector<Hwnd> children;  // front to back
  uint32_t track_flags = 0;
  Nanos hover_time{0};
  Nanos hover_due{0};
  Point hover_anchor;
  // What other processes may hand the window (remote_window.h); null: the
  // default rule.
  std::shared_ptr<const RemoteMessageFilter> remote_filter;
  std::shared_ptr<const std::vector<IconImage>> icon;  // window_icon.h
};

struct Slot {
  uint32_t generation = 0;
  std::unique_ptr<WindowRecord> rec;
};

struct System {
  std::mutex mu;
  std::vector<Slot> slots;
  std::vector<uint32_t> free_slots;
  std::vector<Hwnd> top_level;  // front to back, topmost band first
  std::vector<std::shared_ptr<const WindowClassRecord>> classes;
  std::mutex queues_mu;  // guards `queues` alone; may be taken under `mu`, never the other way
  std::vector<std::weak_ptr<ThreadQueue>> queues;
  Hwnd capture;
  Hwnd focus;
  Hwnd active;
  Point cursor_pos;
  Cursor cursor;
  std::array<uint8_t, 256> key_state{};  // as of the last retrieved input
  std::array<uint8_t, 256> async_key_state{};
  std::array<Hwnd, 3> pressed_in{};  // by MouseButton: where its press went, until its release
  Backend* backend = nullptr;
  uint32_t backend_thread = 0;
  uint64_t next_timer_seq = 1;
  uint64_t next_idle_hook = 1;
};

System& sys();
std::unique_lock<std::mutex> lock();

uint32_t current_thread_id();
// The calling thread's queue, created on first use; safe with the lock held.
const std::shared_ptr<ThreadQueue>& current_queue();

// The registered class of that name, ignoring case (lock held).
std::shared_ptr<const WindowClassRecord> find_class_locked(const char16_t* name);

// Handle table (lock held).
WindowRecord* find_locked(Hwnd h);
// As find_locked, setting ERROR_INVALID_WINDOW_HANDLE when stale.
WindowRecord* find_or_fail_locked(Hwnd h);
Hwnd allocate_locked(std::unique_ptr<WindowRecord> rec);
// Unlinks a window from every list and frees its handle; returns it so the
// caller can tell the backend.
void release_locked(Hwnd h);
template <typename F>
void for_each_window_locked(F&& f) {
  for (Slot& s : sys().slots) {
    if (s.rec)
      f(*s.rec);
  }
}

// Geometry and tree (lock held).
Point screen_origin_locked(const WindowRecord& w);
Rect screen_rect_locked(const WindowRecord& w);
Hwnd top_level_of_locked(Hwnd h);
bool is_visible_locked(const WindowRecord& w);  // itself and every ancestor
bool is_shown_locked(const WindowRecord& w);    // visible, not minimised, on the desktop
bool in_subtree_locked(Hwnd root, Hwnd h);      // h is root or one of its descendants
std::vector<Hwnd>& siblings_locked(const WindowRecord& w);
// The deepest visible, enabled window under a screen point, by z-order,
// window region and layered transparency; null over the bare desktop.
Hwnd window_at_locked(Point screen);

// Calls a window's procedure on the calling thread; 0 for a stale handle.
LResult call_window_proc(Hwnd h, uint32_t message, WParam wparam, LParam lparam);
// Sends to a window on any thread; 0 for a stale handle or a target that dies.
LResult send_to_window(Hwnd h, uint32_t message, WParam wparam, LParam lparam);
// Serves every send waiting in the queue's inbox (owner thread).
void serve_sends(const std::shared_ptr<ThreadQueue>& q);
// Runs `call` on the thread of `h` and waits; false when the window is gone.
bool run_on_window_thread(Hwnd h, std::function<void()> call);

// Queues a posted message (lock held); false when the queue is dead.
bool enqueue_locked(ThreadQueue& q, QueuedMessage m);
Msg stamp(Hwnd h, uint32_t message, WParam wparam, LParam lparam);
void wake_all_queues_locked();
// Every live queue.
std::vector<std::shared_ptr<ThreadQueue>> all_queues();

// Moves a window in its sibling list: HWND_TOP, HWND_BOTTOM, HWND_TOPMOST,
// HWND_NOTOPMOST or behind a sibling. Top-level windows keep the topmost band
// first and every owned window in front of its owner (lock held).
void place_in_z_order_locked(WindowRecord& w, Hwnd insert_after);

// Activation and focus moves that send their messages (no lock held).
Hwnd activate(Hwnd top, uint32_t how);
// When `h` is the active window, activation passes to its owner (if that can
// take it) or to nobody; focus inside it is dropped.
void deactivate_if_active(Hwnd h);
// Drops the focus and capture when they are inside `h`'s subtree.
void release_input_in(Hwnd h);
void notify_backend_changed(Hwnd h);

// Makes the window draw again (lock held): the whole window when `area` is null.
void invalidate_locked(WindowRecord& w, const Rect* area, bool erase);

}  // namespace vq::win::detail
