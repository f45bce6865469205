// Window longs, family, enabling, regions, titles and lookups.
#include <algorithm>

#include "platform/text/utf.h"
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

intptr_t* long_field(WindowRecord& w, int32_t index) {
  switch (index) {
    case GWL_USERDATA: return &w.user_data;
    case GWLP_ID: return &w.id;
    default: return nullptr;
  }
}

}  // namespace

intptr_t get_window_long_ptr(Hwnd hwnd, int32_t index) {
  auto held = lock();
  WindowRecord* w = detail::find_or_fail_locked(hwnd);
  if (!w)
    return 0;
  if (index == GWL_STYLE)
    return static_cast<intptr_t>(w->style);
  if (index == GWL_EXSTYLE)
    return static_cast<intptr_t>(w->ex_style);
  if (intptr_t* field = long_field(*w, index))
    return *field;
  set_last_error(ERROR_INVALID_INDEX);
  return 0;
}

intptr_t set_window_long_ptr(Hwnd hwnd, int32_t index, intptr_t value) {
  intptr_t old = 0;
  {
    auto held = lock();
    WindowRecord* w = detail::find_or_fail_locked(hwnd);
    if (!w)
      return 0;
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
      uint32_t& field = index == GWL_STYLE ? w->style : w->ex_style;
      old = static_cast<intptr_t>(field);
      field = static_cast<uint32_t>(value);
    } else if (intptr_t* field = long_field(*w, index)) {
      old = *field;
      *field = value;
      return old;
    } else {
      set_last_error(ERROR_INVALID_INDEX);
      return 0;
    }
  }
  detail::notify_backend_changed(hwnd);
  return old;
}

Hwnd get_parent(Hwnd hwnd) {
  auto held = lock();
  const WindowRecord* w = detail::find_or_fail_locked(hwnd);
  if (!w)
    return Hwnd{};
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

Hwnd get_window(Hwnd hwnd, uint32_t command) {
  auto held = lock();
  const WindowRecord* w = detail::find_or_fail_locked(hwnd);
  if (!w || command != GW_OWNER || (w->style & WS_CHILD))
    return Hwnd{};
  return w->owner;
}

bool is_window_visible(Hwnd hwnd) {
  auto held = lock();
  const WindowRecord* w = detail::find_locked(hwnd);
  return w && detail::is_visible_locked(*w);
}

uint64_t native_window_id(Hwnd hwnd) {
  Backend* backend = nullptr;
  {
    auto held = lock();
    backend = detail::sys().backend;
  }
  return backend != nullptr ? backend->native_window_id(hwnd) : 0;
}

bool native_window_exists(uint64_t id) {
  Backend* backend = nullptr;
  {
    auto held = lock();
    backend = detail::sys().backend;
  }
  return backend != nullptr ? backend->native_window_exists(id) : id != 0;
}

bool set_native_owner(Hwnd hwnd, uint64_t owner) {
  Backend* backend = nullptr;
  {
    auto held = lock();
    backend = detail::sys().backend;
  }
  return backend != nullptr && owner != 0 && backend->set_native_owner(hwnd, owner);
}

uint64_t native_process_window() {
  Backend* backend = nullptr;
  {
    auto held = lock();
    backend = detail::sys().backend;
  }
  return backend != nullptr ? backend->native_process_window() : 0;
}

bool native_window_rect(uint64_t id, Rect* out) {
  Backend* backend = nullptr;
  {
    auto held = lock();
    backend = detail::sys().backend;
  }
  return backend != nullptr && id != 0 && backend->native_window_rect(id, out);
}

bool is_window_enabled(Hwnd hwnd) {
  auto held = lock();
  const WindowRecord* w = detail::find_locked(hwnd);
  return w && !(w->style & WS_DISABLED);
}

bool enable_window(Hwnd hwnd, bool enable) {
  bool was_disabled = false;
  {
    auto held = lock();
    WindowRecord* w = detail::find_or_fail_locked(hwnd);
    if (!w)
      return false;
    was_disabled = (w->style & WS_DISABLED) != 0;
    if (was_disabled == !enable)
      return was_disabled;
    w->style = enable ? (w->style & ~WS_DISABLED) : (w->style | WS_DISABLED);
  }
  if (!enable)
    detail::release_input_in(hwnd);
  detail::call_window_proc(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  return was_disabled;
}

bool set_window_rgn(Hwnd hwnd, std::optional<Region> region, bool redraw) {
  {
    auto held = lock();
    WindowRecord* w = detail::find_or_fail_locked(hwnd);
    if (!w)
      return false;
    w->region = std::move(region);
    if (redraw)
      detail::invalidate_locked(*w, nullptr, true);
  }
  detail::notify_backend_changed(hwnd);
  return true;
}

bool set_window_text(Hwnd hwnd, const char16_t* text) {
  {
    auto held = lock();
    WindowRecord* w = detail::find_or_fail_locked(hwnd);
    if (!w)
      return false;
    w->title = text ? text : u"";
  }
  detail::notify_backend_changed(hwnd);
  return true;
}

int32_t get_window_text(Hwnd hwnd, char16_t* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0)
    return 0;
  auto held = lock();
  const WindowRecord* w = detail::find_or_fail_locked(hwnd);
  const std::u16string title = w ? w->title : std::u16string();
  const auto n = static_cast<int32_t>(std::min<size_t>(title.size(), static_cast<size_t>(size - 1)));
  std::copy_n(title.begin(), n, buffer);
  buffer[n] = 0;
  return n;
}

Hwnd find_window(const char16_t* class_name, const char16_t* title) {
  auto held = lock();
  for (Hwnd h : detail::sys().top_level) {
    const WindowRecord* w = detail::find_locked(h);
    if (!w || w->destroying)
      continue;
    if (class_name && !text::equals_ignore_case(w->cls->name, class_name))
      continue;
    if (title && !text::equals_ignore_case(w->title, title))
      continue;
    return h;
  }
  return Hwnd{};
}

Hwnd window_from_point(Point screen) {
  auto held = lock();
  return detail::window_at_locked(screen);
}

}  // namespace vq::win
