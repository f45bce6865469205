// The main window of a start: made here, or handed over to the one that
// runs already.
//
// One main window per user session: a start that finds a window of the main
// window's class (in this process, or among the user's serving processes,
// platform/window/remote_window.h) restores and shows it, hands it this
// start's command line (WM_COPYDATA COPYDATA_COMMAND_LINE, 3000 ms) and
// answers false, whatever came of the hand-over, as long as that window is
// shown afterwards. Otherwise (none found, or one of another process that
// went or that nothing shows, such as one whose display window another
// program destroyed) it takes the instance lock, makes MainWnd and answers
// whether the window exists. Two starts in the same instant may both find
// none. UI thread.
#pragma once

#include <cstdint>

bool createMainWindow();

inline constexpr char16_t kInstanceLockName[] = u"7BA7ACB6-0127-2455-FE1E-583822C75325";
inline constexpr uint32_t kHandOverTimeoutMs = 3000;
