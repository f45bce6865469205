// Window classes: a name, a window procedure, a class style and a cursor,
// registered once per process and shared by every window of that class.
// Class names compare ignoring case. Any thread.
#pragma once

#include <cstdint>

#include "platform/window/cursors.h"
#include "platform/window/win_types.h"

namespace vq::win {

struct WndClass {
  uint32_t style = 0;  // CS_DBLCLKS is the one style that changes behaviour
  WndProc proc = nullptr;
  Cursor cursor;  // shown over the client area by the default WM_SETCURSOR
  const char16_t* class_name = nullptr;
};

// False with ERROR_CLASS_ALREADY_EXISTS when the name is taken, or with
// ERROR_INVALID_PARAMETER without a name or procedure.
bool register_class(const WndClass& wc);
// False when no class has that name; windows already created keep theirs.
bool unregister_class(const char16_t* class_name);
// The class name of a window, empty for a stale handle.
int32_t get_class_name(Hwnd hwnd, char16_t* buffer, int32_t size);

}  // namespace vq::win
