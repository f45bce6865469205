// The desktop's on-screen touch keyboard, as far as a program may steer it:
// whether the system has one, whether it is on screen, and the two requests
// to put it away and to bring it up.
//
// Linux: neither X11 nor the headless desktop has a keyboard a program can
// call up, so the system's answer is "none": not available, never shown, and
// both requests do nothing. Tests install their own through
// install_touch_keyboard. UI thread only.
#pragma once

namespace vq::win {

class TouchKeyboard {
 public:
  virtual ~TouchKeyboard() = default;

  // Whether this desktop has a touch keyboard at all.
  virtual bool available() const = 0;
  // Whether the keyboard is on screen and takes input now.
  virtual bool shown() const = 0;
  // Asks the keyboard to close.
  virtual void hide() = 0;
  // Flips the keyboard between shown and hidden; called to bring it up.
  virtual void toggle() = 0;
};

// The one in use: the installed one, else the system's.
TouchKeyboard& touch_keyboard();
// Puts `keyboard` in use (not owned; nullptr goes back to the system's) and
// returns the one installed before, nullptr for the system's.
TouchKeyboard* install_touch_keyboard(TouchKeyboard* keyboard);

}  // namespace vq::win
