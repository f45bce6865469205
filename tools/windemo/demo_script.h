// The demo's input script: what a user does, one action a line, given to
// whichever desktop the demo runs on, so both print the same messages.
//
//   move X Y          the mouse to a screen point
//   down|up BUTTON    left, right or middle, where the mouse is
//   wheel NOTCHES     positive away from the user
//   press KEY         a key down and up: a letter, a digit, or escape, enter,
//                     tab, left, right, up, down
//   type TEXT         the keys that type TEXT (printable ASCII) on a US layout
//
// Blank lines and lines starting with # are skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/input_injection.h"
#include "platform/window/win_types.h"

namespace vq::windemo {

// What each line asks for, lowered to moves, buttons, wheel notches and keys.
struct Step {
  enum class Kind { move, button, wheel, key } kind = Kind::move;
  win::Point point;
  win::MouseButton button = win::MouseButton::left;
  bool down = false;
  int32_t notches = 0;
  uint32_t vk = 0;
};

// Null with the line number of the first line it cannot read.
std::optional<std::vector<Step>> parse_script(const std::string& text, int* bad_line);

// Something that performs steps on a desktop and lets the program handle them.
class Performer {
 public:
  virtual ~Performer() = default;
  virtual void perform(const Step& step) = 0;
  virtual void settle() = 0;
};

}  // namespace vq::windemo
