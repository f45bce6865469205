// What the window asks about the class of a control, answered by the
// control library (zuruva/controls), which knows the concrete classes.
#pragma once

#include <cstdint>

namespace zuruva {

class ControlBase;

// A zuruva::Button: the system buttons "__close", "__min", "__max" and
// "__restore" must be one.
bool IsButtonControl(const ControlBase* control);
// Controls that take clicks where they lie in the caption band; any other
// control there drags the window.
bool TakesClicksInCaption(const ControlBase* control);
// A focused control that takes the Tab key (Shift+Tab too) as a character
// itself: an editable multi-line edit that wants Tab. Every other control
// lets Tab move the focus.
bool KeepsTabKey(const ControlBase* control);
// A focused control that acts on Return or Escape (`key`) itself, so the
// window's default or cancel button does not: buttons, check boxes,
// options and items take Return, editable edits take Return, a hot-key
// edit takes both.
bool TakesDialogKey(const ControlBase* control, uint32_t key);

}  // namespace zuruva
