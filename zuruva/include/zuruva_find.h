// Application code's lookup of a window's control by name (UIM_FINDCONTROL)
// narrowed to the face it needs. UI thread of the window.
#pragma once

#include "platform/window/message_queue.h"
#include "zuruva/core/window_messages.h"
#include "zuruva_controls.h"

namespace zuruva {

// Null for a window without such a control, a control of another kind, or
// no window.
template <typename T>
T* FindControlAs(Hwnd hwnd, const char16_t* name) {
  if (!hwnd || name == nullptr)
    return nullptr;
  auto* control = reinterpret_cast<IControl*>(
      vq::win::send_message(hwnd, UIM_FINDCONTROL, 0, reinterpret_cast<vq::win::LParam>(name)));
  return dynamic_cast<T*>(control);
}

}  // namespace zuruva
