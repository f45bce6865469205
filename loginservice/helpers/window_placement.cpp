#include "loginservice/helpers/window_placement.h"

#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "platform/window/window_app_id.h"
#include "platform/window/window_centering.h"
#include "platform/window/window_styles.h"

namespace win = vq::win;

namespace {

// The centred rectangle moved into the work area of `monitor_of`'s nearest
// monitor, given to the window.
bool MoveCentred(win::Hwnd window, int32_t width, int32_t height, const win::Rect& over, win::Hwnd monitor_of) {
  win::MonitorInfo info;
  if (!win::get_monitor_info(win::monitor_from_window(monitor_of, win::MONITOR_DEFAULTTONEAREST), &info))
    return false;
  const win::Rect r = CentredInWorkArea(width, height, over, info.work);
  return win::move_window(window, r.left, r.top, r.width(), r.height(), true);
}

}  // namespace

win::Rect CentredInWorkArea(int32_t width, int32_t height, const win::Rect& over, const win::Rect& work) {
  // Wider than the work area, the window keeps its right edge on it.
  const win::Point at = win::centered_origin(win::Size{width, height}, over, work, win::WideWindowKeeps::right_edge);
  return win::Rect{at.x, at.y, at.x + width, at.y + height};
}

void CenterWindowOnOwner(win::Hwnd window, win::Hwnd owner) {
  win::Rect own;
  win::Rect over;
  if (!win::get_window_rect(window, &own) || !win::get_window_rect(owner, &over))
    return;
  MoveCentred(window, own.width(), own.height(), over, owner);
}

bool ResizeCentred(win::Hwnd window, int32_t width, int32_t height) {
  win::Rect own;
  if (!win::get_window_rect(window, &own))
    return false;
  return MoveCentred(window, width, height, own, window);
}

bool IsTopmostWindow(win::Hwnd window) {
  return win::is_window(window) && (win::get_window_long_ptr(window, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST) != 0;
}

bool login::SetWindowAppUserModelId(win::Hwnd window, std::u16string_view app_model_id) {
  return win::set_window_app_id(window, app_model_id);
}
