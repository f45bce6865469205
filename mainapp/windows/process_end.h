// Ending the main program at once, as closing its main window does: the
// exit code goes to the system and no shutdown step runs. Every log line is
// already on the disk (each is synced as it is written), so nothing logged
// is lost. Any thread.
#pragma once

#include <functional>

// Does not return, unless a test replaced the ending.
void EndProcessNow(int exit_code);

// Whether destroying the main window ends the process: true until the
// program's own shutdown takes the window down (it then keeps running to
// finish its shutdown).
bool MainWindowEndsProcess();
void KeepProcessWhenMainWindowGoes();

// Tests record the ending instead (an empty function restores it); the
// caller of EndProcessNow then goes on.
void SetProcessEndForTesting(std::function<void(int)> end);
