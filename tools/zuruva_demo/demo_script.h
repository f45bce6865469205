// The demo's script: what a user does to the window, one step a line.
//
//   click NAME   press and release the left button over the named control
//   doubleclick NAME
//                two clicks there, quickly
//   middleclick NAME
//                press and release the middle button there (on X it pastes
//                the text selected last)
//   wheel NAME N turn the wheel N notches over the named control (negative
//                towards the user, which scrolls down)
//   drag X Y X2 Y2
//                press the left button at the window's client point (X, Y),
//                move to (X2, Y2), hold it 200 ms and release it there
//   key VK       press and release a virtual key: a name (tab, space,
//                return, escape, left, right, up, down, pageup, pagedown,
//                home, end), a decimal or 0x number; "shift+" in front
//                holds Shift meanwhile
//   type TEXT    press the keys that type the rest of the line (a blank
//                presses Space)
//   wait MS      let MS milliseconds of the clock pass
//   shot PNG     save the screen as a PNG
//   hover NAME   move the mouse over the named control
//   menu FILE X Y
//                open the menu layout FILE (as --layout names a layout)
//                and track it at the screen point (X, Y); the steps up to
//                "endmenu" run while it is tracked, and the menus still
//                open then are closed
//   endmenu      ends the steps of a menu
//
// NAME is a control of the window, of an open menu or of a combo's open
// drop-down.
// Blank lines and lines starting with # are skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zuruva::demo {

struct Step {
  enum class Kind {
    click,
    doubleclick,
    middleclick,
    wheel,
    drag,
    key,
    type,
    wait,
    shot,
    hover,
    menu,
    endmenu
  } kind = Kind::click;
  std::string text;  // the control's name, the text typed or the PNG path
  uint32_t vk = 0;
  bool shift = false;
  int ms = 0;
  int notches = 0;
  int from_x = 0;
  int from_y = 0;
  int to_x = 0;
  int to_y = 0;
};

// Null with the number of the first line it cannot read.
std::optional<std::vector<Step>> ParseScript(const std::string& script, int* bad_line);

}  // namespace zuruva::demo
