#include "platform/window/x11/backend_choice.h"

#include <cstdlib>
#include <string_view>

#include "platform/window/headless_desktop.h"
#include "platform/window/x11/x11_desktop.h"

namespace vq::win {

std::optional<BackendKind> chosen_backend_kind(std::string* error) {
  const char* named = std::getenv("VQ_WINDOW_BACKEND");
  if (named == nullptr || *named == '\0') {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0' ? BackendKind::x11 : BackendKind::headless;
  }
  const std::string_view name(named);
  if (name == "headless")
    return BackendKind::headless;
  if (name == "x11")
    return BackendKind::x11;
  if (error)
    *error = "VQ_WINDOW_BACKEND names no backend: \"" + std::string(name) + "\" (headless or x11)";
  return std::nullopt;
}

std::unique_ptr<Backend> open_chosen_backend(std::string* error) {
  const std::optional<BackendKind> kind = chosen_backend_kind(error);
  if (!kind)
    return nullptr;
  if (*kind == BackendKind::headless) {
    HeadlessConfig config;
    config.manual_clock = false;
    return std::make_unique<HeadlessDesktop>(config);
  }
  return x11::X11Desktop::open(x11::X11Config{}, error);
}

}  // namespace vq::win
