#include "platform/window/window_class.h"

#include <algorithm>

#include "platform/text/utf.h"
#include "platform/window/errors.h"
#include "platform/window/window_system.h"

namespace vq::win {
namespace {

auto class_position_locked(std::u16string_view name) {
  auto& classes = detail::sys().classes;
  return std::find_if(classes.begin(), classes.end(),
                      [&](const auto& c) { return text::equals_ignore_case(c->name, name); });
}

}  // namespace

namespace detail {
std::shared_ptr<const WindowClassRecord> find_class_locked(const char16_t* name) {
  if (name == nullptr)
    return nullptr;
  auto it = class_position_locked(name);
  return it == sys().classes.end() ? nullptr : *it;
}
}  // namespace detail

bool register_class(const WndClass& wc) {
  if (wc.class_name == nullptr || wc.class_name[0] == 0 || wc.proc == nullptr) {
    set_last_error(ERROR_INVALID_PARAMETER);
    return false;
  }
  auto held = detail::lock();
  if (class_position_locked(wc.class_name) != detail::sys().classes.end()) {
    set_last_error(ERROR_CLASS_ALREADY_EXISTS);
    return false;
  }
  auto rec = std::make_shared<detail::WindowClassRecord>();
  rec->name = wc.class_name;
  rec->proc = wc.proc;
  rec->style = wc.style;
  rec->cursor = wc.cursor;
  detail::sys().classes.push_back(std::move(rec));
  return true;
}

bool unregister_class(const char16_t* class_name) {
  if (class_name == nullptr)
    return false;
  auto held = detail::lock();
  auto it = class_position_locked(class_name);
  if (it == detail::sys().classes.end())
    return false;
  detail::sys().classes.erase(it);
  return true;
}

int32_t get_class_name(Hwnd hwnd, char16_t* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0)
    return 0;
  auto held = detail::lock();
  const detail::WindowRecord* w = detail::find_locked(hwnd);
  const std::u16string name = w ? w->cls->name : std::u16string();
  const auto n = static_cast<int32_t>(std::min<size_t>(name.size(), static_cast<size_t>(size - 1)));
  std::copy_n(name.begin(), n, buffer);
  buffer[n] = 0;
  return n;
}

}  // namespace vq::win
