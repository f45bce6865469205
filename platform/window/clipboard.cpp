#include "platform/window/clipboard.h"

#include "platform/window/backend.h"
#include "platform/window/window_system.h"

namespace vq::win {
namespace {

// Both guarded by the layer's lock.
std::optional<std::u16string> g_local_text;
std::optional<std::u16string> g_local_primary;

Backend* installed_backend() {
  auto held = detail::lock();
  return detail::sys().backend;
}

}  // namespace

std::optional<std::u16string> get_clipboard_text() {
  Backend* backend = nullptr;
  {
    auto held = detail::lock();
    backend = detail::sys().backend;
    if (!backend)
      return g_local_text;
  }
  return backend->clipboard_text();
}

bool set_clipboard_text(std::u16string_view text) {
  Backend* backend = nullptr;
  {
    auto held = detail::lock();
    backend = detail::sys().backend;
    if (!backend) {
      g_local_text = std::u16string(text);
      return true;
    }
  }
  return backend->set_clipboard_text(text);
}

std::optional<std::u16string> get_primary_selection_text() {
  if (Backend* backend = installed_backend())
    return backend->primary_text();
  auto held = detail::lock();
  return g_local_primary;
}

bool set_primary_selection_text(std::u16string_view text) {
  if (Backend* backend = installed_backend())
    return backend->set_primary_text(text);
  auto held = detail::lock();
  g_local_primary = std::u16string(text);
  return true;
}

void clear_primary_selection() {
  if (Backend* backend = installed_backend()) {
    backend->clear_primary_text();
    return;
  }
  auto held = detail::lock();
  g_local_primary.reset();
}

}  // namespace vq::win
