// Placing the main program's top-level windows. UI thread.
#pragma once

#include "platform/window/win_types.h"

// Centres the window over its owner when it has a visible one, else on the
// work area of the monitor it is on; either way kept inside that work area.
void CenterWindow(vq::win::Hwnd hwnd);
