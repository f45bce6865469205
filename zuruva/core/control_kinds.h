// What the window asks about the class of a control, answered by the
// control library (zuruva/controls), which knows the concrete classes.
#pragma once

namespace zuruva {

class ControlBase;

// A zuruva::Button: the system buttons "__close", "__min", "__max" and
// "__restore" must be one.
bool IsButtonControl(const ControlBase* control);
// Controls that take clicks where they lie in the caption band; any other
// control there drags the window.
bool TakesClicksInCaption(const ControlBase* control);
// A focused control that takes the Tab key (with Shift held when
// `backward`) as a character itself; a one-line edit lets Shift+Tab leave.
bool KeepsTabKey(const ControlBase* control, bool backward);

}  // namespace zuruva
