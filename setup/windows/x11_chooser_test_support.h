// Test support: a user's hands at a folder chooser of another program on an
// X server (zenity's), through XTest. Kept apart from the window tests,
// whose names Xlib's macros would clash with.
#pragma once

#include <string>
#include <string_view>

namespace setup_testing {

// Waits (at most 60 s) for a viewable top-level window titled `title`
// (_NET_WM_NAME) on `display`, gives it the focus and types the chooser's
// location field open (Ctrl+L), then `location` and Return. False when no
// such window showed.
bool TypeIntoFolderChooser(const std::string& display, const std::string& title, std::u16string_view location);

}  // namespace setup_testing
