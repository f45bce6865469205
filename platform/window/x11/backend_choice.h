// Which display a program's windows go to: VQ_WINDOW_BACKEND names it
// ("headless" or "x11"); without it, X11 when DISPLAY is set and headless
// otherwise. The headless desktop chosen this way runs on the real clock.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/window/backend.h"

namespace vq::win {

enum class BackendKind { headless, x11 };

// The kind the environment asks for; nothing (with a reason) for an unknown name.
std::optional<BackendKind> chosen_backend_kind(std::string* error);

// Opens and installs the chosen backend; null with a reason when it cannot
// (an X display that does not answer is an error, not a quiet fallback).
std::unique_ptr<Backend> open_chosen_backend(std::string* error);

}  // namespace vq::win
