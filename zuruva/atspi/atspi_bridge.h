// The desktop accessibility bus (AT-SPI, through ATK and its bridge): the
// framework windows of the UI thread and their controls, as the automation
// providers describe them, for screen readers and other assistive tools.
//
// A GLib thread of its own runs the bus; each question it gets is carried
// to the UI thread as a posted message, so the UI thread only has to keep
// retrieving messages. Actions (click) are posted without waiting. No
// events are sent: clients see changes when they ask again.
#pragma once

#include <string>

namespace zuruva::atspi {

// UI thread. Starts the bridge when the "uiautomation" switch is on and the
// accessibility bus answers; otherwise starts nothing and answers false.
// `app_name` is the application's name on the bus; empty stands for the
// program's file name. True when running. Once per process: atk-bridge
// does not start again after it has been cleaned up.
bool StartAtspiBridge(const std::string& app_name);
// UI thread: leaves the bus and stops the thread. Questions already asked
// are answered first.
void StopAtspiBridge();

}  // namespace zuruva::atspi
