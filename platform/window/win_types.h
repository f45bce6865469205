// The value types of the windowing layer: window handles, message parameters,
// geometry and the records that travel with messages.
//
// Message parameters keep the Windows shapes (pointer-sized wparam/lparam,
// 16-bit coordinate packing) so message tables translate one to one. A window
// handle is an opaque 64-bit value: a slot index plus a generation, so a handle
// kept after its window is destroyed never names the next window in that slot.
#pragma once

#include <cstdint>
#include <string_view>

namespace vq::win {

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

// Opaque, copyable from any thread; null is the "no window" value. The special
// values below are only meaningful as arguments (z-order anchors, the parent
// of a message-only window); they never name a window.
struct Hwnd {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(Hwnd, Hwnd) = default;
};

inline const Hwnd HWND_TOP{0};
inline const Hwnd HWND_BOTTOM{1};
inline const Hwnd HWND_TOPMOST{static_cast<uint64_t>(-1)};
inline const Hwnd HWND_NOTOPMOST{static_cast<uint64_t>(-2)};
inline const Hwnd HWND_MESSAGE{static_cast<uint64_t>(-3)};

// Handles travel in message parameters (WM_KILLFOCUS, WM_ACTIVATE, ...).
inline WParam to_wparam(Hwnd h) { return static_cast<WParam>(h.value); }
inline LParam to_lparam(Hwnd h) { return static_cast<LParam>(h.value); }
inline Hwnd hwnd_from(uintptr_t v) { return Hwnd{static_cast<uint64_t>(v)}; }
inline Hwnd hwnd_from_lparam(LParam v) { return Hwnd{static_cast<uint64_t>(v)}; }

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(Point, Point) = default;
};

struct Size {
  int32_t cx = 0;
  int32_t cy = 0;
  friend bool operator==(Size, Size) = default;
};

// Right and bottom are exclusive, as on Windows.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

Rect intersect(const Rect& a, const Rect& b);
// Union of the covered areas' bounds; an empty rectangle adds nothing.
Rect bounds_union(const Rect& a, const Rect& b);
Rect offset(const Rect& r, int32_t dx, int32_t dy);
// Coordinates of laid-out rectangles stay within +-kMaxCoordinate, so sums
// of a few of them never overflow.
inline constexpr int32_t kMaxCoordinate = int32_t{1} << 30;
// `r` shrunk by a padding: each side of `by` moves its side inwards (a
// negative one outwards); every coordinate clamped to +-kMaxCoordinate.
Rect deflate(const Rect& r, const Rect& by);

// Coordinate and word packing of message parameters. Coordinates are signed
// 16-bit values, so a point left of or above a screen edge survives a trip.
inline LParam make_lparam(int32_t lo, int32_t hi) {
  return static_cast<LParam>(
      static_cast<uint32_t>((static_cast<uint32_t>(hi) & 0xFFFF) << 16 | (static_cast<uint32_t>(lo) & 0xFFFF)));
}
inline WParam make_wparam(uint32_t lo, uint32_t hi) { return static_cast<WParam>((hi & 0xFFFF) << 16 | (lo & 0xFFFF)); }
inline LParam point_to_lparam(Point p) { return make_lparam(p.x, p.y); }
inline uint16_t loword(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
inline uint16_t hiword(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
inline int32_t get_x_lparam(LParam l) { return static_cast<int16_t>(loword(static_cast<uintptr_t>(l))); }
inline int32_t get_y_lparam(LParam l) { return static_cast<int16_t>(hiword(static_cast<uintptr_t>(l))); }
inline Point point_from_lparam(LParam l) { return Point{get_x_lparam(l), get_y_lparam(l)}; }
inline int16_t get_wheel_delta_wparam(WParam w) { return static_cast<int16_t>(hiword(w)); }

// One queued or retrieved message. `time` is the tick count when it was queued,
// `pt` the cursor's screen position then.
struct Msg {
  Hwnd hwnd;
  uint32_t message = 0;
  WParam wparam = 0;
  LParam lparam = 0;
  uint32_t time = 0;
  Point pt;
};

using WndProc = LResult (*)(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam);
// Called instead of the window procedure for a WM_TIMER that names one.
using TimerProc = void (*)(Hwnd hwnd, uint32_t message, uintptr_t id, uint32_t time);

// lparam of WM_NCCREATE and WM_CREATE.
struct CreateStruct {
  void* create_params = nullptr;
  uintptr_t menu = 0;  // the child id of a WS_CHILD window
  Hwnd parent;         // the parent of a child, the owner of a pop-up
  int32_t cy = 0;
  int32_t cx = 0;
  int32_t y = 0;
  int32_t x = 0;
  uint32_t style = 0;
  const char16_t* name = nullptr;
  const char16_t* class_name = nullptr;
  uint32_t ex_style = 0;
};

// lparam of WM_GETMINMAXINFO: the maximised placement (relative to the
// monitor's origin) and the limits of tracking by border.
struct MinMaxInfo {
  Point reserved;
  Point max_size;
  Point max_position;
  Point min_track_size;
  Point max_track_size;
};

struct PaintStruct {
  bool erase = false;
  Rect paint;  // the area to repaint, client coordinates
};

// A 32-bit premultiplied BGRA image (byte order B, G, R, A; cairo's ARGB32 on
// little-endian machines), `stride` bytes per row. Not owned.
struct FrameView {
  const uint8_t* data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
};

}  // namespace vq::win
