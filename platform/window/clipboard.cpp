#include "platform/window/clipboard.h"

#include "platform/window/backend.h"
#include "platform/window/window_system.h"

namespace vq::win {
namespace {

std::optional<std::u16string> g_local_text;  // guarded by the layer's lock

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

}  // namespace vq::win
