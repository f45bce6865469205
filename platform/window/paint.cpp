#include "platform/window/paint.h"

#include "platform/window/backend.h"
#include "platform/window/errors.h"
#include "platform/window/message_ids.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_system.h"

namespace vq::win {
namespace {

using detail::lock;
using detail::WindowRecord;

bool covers(const Rect& outer, const Rect& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

}  // namespace

bool invalidate_rect(Hwnd hwnd, const Rect* rect, bool erase) {
  auto held = lock();
  WindowRecord* w = detail::find_or_fail_locked(hwnd);
  if (!w)
    return false;
  detail::invalidate_locked(*w, rect, erase);
  return true;
}

bool validate_rect(Hwnd hwnd, const Rect* rect) {
  auto held = lock();
  WindowRecord* w = detail::find_or_fail_locked(hwnd);
  if (!w)
    return false;
  if (rect == nullptr || covers(*rect, w->update)) {
    w->update = Rect{};
    w->update_erase = false;
  }
  return true;
}

bool get_update_rect(Hwnd hwnd, Rect* rect, bool /*erase*/) {
  auto held = lock();
  WindowRecord* w = detail::find_or_fail_locked(hwnd);
  if (!w)
    return false;
  if (rect)
    *rect = w->update;
  return !w->update.empty();
}

bool begin_paint(Hwnd hwnd, PaintStruct* ps) {
  if (ps == nullptr)
    return false;
  auto held = lock();
  WindowRecord* w = detail::find_or_fail_locked(hwnd);
  if (!w)
    return false;
  *ps = PaintStruct{w->update_erase, w->update};
  w->update = Rect{};
  w->update_erase = false;
  return true;
}

bool end_paint(Hwnd hwnd, const PaintStruct* /*ps*/) { return is_window(hwnd); }

bool update_window(Hwnd hwnd) {
  Rect update;
  if (!get_update_rect(hwnd, &update, false))
    return is_window(hwnd);
  detail::send_to_window(hwnd, WM_PAINT, 0, 0);
  return true;
}

bool present_frame(Hwnd hwnd, const FrameView& frame, const Rect& area) {
  Backend* backend = nullptr;
  Rect clipped;
  {
    auto held = lock();
    WindowRecord* w = detail::find_or_fail_locked(hwnd);
    if (!w || frame.data == nullptr)
      return false;
    clipped = intersect(intersect(area, Rect{0, 0, w->rect.width(), w->rect.height()}),
                        Rect{0, 0, frame.width, frame.height});
    backend = detail::sys().backend;
  }
  if (backend && !clipped.empty())
    backend->present(hwnd, frame, clipped);
  return true;
}

bool update_layered_window(Hwnd hwnd, const FrameView& frame, uint8_t constant_alpha) {
  Backend* backend = nullptr;
  bool resize = false;
  {
    auto held = lock();
    WindowRecord* w = detail::find_or_fail_locked(hwnd);
    if (!w || frame.data == nullptr || !(w->ex_style & WS_EX_LAYERED)) {
      if (w)
        set_last_error(ERROR_INVALID_PARAMETER);
      return false;
    }
    resize = frame.width != w->rect.width() || frame.height != w->rect.height();
    backend = detail::sys().backend;
  }
  if (resize) {
    set_window_pos(hwnd, Hwnd{}, 0, 0, frame.width, frame.height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  if (backend)
    backend->update_layered(hwnd, frame, constant_alpha);
  return true;
}

}  // namespace vq::win
