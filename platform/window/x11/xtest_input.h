// Synthetic input through XTest, on a connection of its own, as a user at the
// display would give it. Each call returns once the server has taken it; the
// backend then finds the events on its own connection (X11Desktop::pump_until_idle).
#pragma once

#include <X11/Xlib.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/window/input_injection.h"
#include "platform/window/win_types.h"

namespace vq::win::x11 {

class XTestInput {
 public:
  // Null with a reason when the display or its XTest extension is missing.
  static std::unique_ptr<XTestInput> open(const std::string& display, std::string* why);
  ~XTestInput();
  XTestInput(const XTestInput&) = delete;
  XTestInput& operator=(const XTestInput&) = delete;

  Display* display() const { return display_; }

  void move(Point screen);
  void button(MouseButton button, bool down);
  // Notches away from the user when positive.
  void wheel(int notches);
  // A key by virtual key, on the keymap's own keycode.
  void key(uint32_t vk, bool down);
  // Types each character with a key that has it (with Shift where the keymap
  // wants it); characters the keymap lacks get a spare keycode of their own
  // until this object goes.
  void type(std::u16string_view text);

 private:
  XTestInput() = default;
  unsigned int keycode_for(unsigned long keysym, bool* shift);
  void tap(unsigned int keycode, bool shift);

  Display* display_ = nullptr;
  std::map<unsigned long, unsigned int> borrowed_;  // keysym -> spare keycode
};

}  // namespace vq::win::x11
