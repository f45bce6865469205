// The X input method: one input context per window that takes the keyboard,
// the caret spot for the candidate window, and the UTF-8 text a key press
// (or an input-method commit) types. Without an input method the keymap's
// own characters are used.
//
// Not thread-safe: the backend serialises every use.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "platform/window/win_types.h"

namespace vq::win::x11 {

class InputMethod {
 public:
  explicit InputMethod(Display* display);
  ~InputMethod();
  InputMethod(const InputMethod&) = delete;
  InputMethod& operator=(const InputMethod&) = delete;

  bool available() const { return im_ != nullptr; }
  // Null without an input method.
  XIC create_context(Window window);
  void destroy_context(XIC context);
  void set_spot(XIC context, Point client);
  void set_focus(XIC context, bool focused);

  // What a key press types, as UTF-8; `keysym` receives its keysym.
  std::string lookup(XIC context, XKeyEvent* key, KeySym* keysym);

 private:
  Display* display_;
  XIM im_ = nullptr;
  XIMStyle style_ = 0;
};

}  // namespace vq::win::x11
