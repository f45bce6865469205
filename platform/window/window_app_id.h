// A top-level window's application identity for the desktop: the task bar
// and window switcher group windows by it. The X11 backend publishes it as
// the class part of the window's WM_CLASS (the instance part stays the
// program's name); a window without one has the product's class "Vaultiq".
// The headless backend ignores it. Any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/window/win_types.h"

namespace vq::win {

inline constexpr char16_t kDefaultWindowAppId[] = u"Vaultiq";

// False, changing nothing, for a stale window. An empty id goes back to the
// default.
bool set_window_app_id(Hwnd hwnd, std::u16string_view app_id);
// The window's identity: its own, or kDefaultWindowAppId; empty for a stale
// window.
std::u16string window_app_id(Hwnd hwnd);

}  // namespace vq::win
