// Sizing a framework window to its layout's content once the program has
// filled in its texts (a box or toast whose root is sized "auto"). UI
// thread.
#pragma once

#include "platform/window/win_types.h"
#include "zuruva.h"

// The framework window behind a native one; null for any other window.
zuruva::Window* FrameworkWindow(vq::win::Hwnd hwnd);
// Resizes the window, keeping its top-left corner, to what its root
// control asks for now; nothing for a root of fixed size.
void FitWindowToContent(vq::win::Hwnd hwnd);
