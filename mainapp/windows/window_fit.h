// Sizing a framework window to its layout's content once the program has
// filled in its texts (a box or toast whose root is sized "auto"), and the
// Tab order of a window whose texts must not take the keyboard. UI thread.
#pragma once

#include <span>

#include "platform/window/win_types.h"
#include "zuruva.h"

// The framework window behind a native one; null for any other window.
zuruva::Window* FrameworkWindow(vq::win::Hwnd hwnd);
// Resizes the window, keeping its top-left corner, to what its root
// control asks for now; nothing for a root of fixed size.
void FitWindowToContent(vq::win::Hwnd hwnd);
// Moves the focus to the next (`backward`: previous) control of `order`
// that is shown and enabled, wrapping round; a focus inside a listed control
// (a tree's node) counts as that control's. The framework's own Tab would
// also stop on every text.
void MoveFocusAmong(vq::win::Hwnd hwnd, std::span<const char16_t* const> order, bool backward);
