#include "platform/window/cursors.h"

#include <algorithm>
#include <array>

#include "platform/window/backend.h"
#include "platform/window/window_system.h"

namespace vq::win {

Cursor load_cursor(uint32_t idc) {
  static constexpr std::array kShared{IDC_ARROW,    IDC_IBEAM,  IDC_WAIT,   IDC_CROSS,   IDC_UPARROW, IDC_SIZENWSE,
                                      IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL, IDC_NO,      IDC_HAND};
  return std::find(kShared.begin(), kShared.end(), idc) != kShared.end() ? Cursor{idc} : Cursor{};
}

Cursor set_cursor(Cursor cursor) {
  Backend* backend = nullptr;
  Cursor previous;
  {
    auto held = detail::lock();
    previous = detail::sys().cursor;
    detail::sys().cursor = cursor;
    backend = detail::sys().backend;
  }
  if (backend && previous != cursor)
    backend->show_cursor(cursor);
  return previous;
}

Cursor get_cursor() {
  auto held = detail::lock();
  return detail::sys().cursor;
}

bool destroy_cursor(Cursor /*cursor*/) { return true; }

bool get_cursor_pos(Point* screen) {
  if (screen == nullptr)
    return false;
  auto held = detail::lock();
  *screen = detail::sys().cursor_pos;
  return true;
}

}  // namespace vq::win
