// Test support: a stand-in for the setup window that does what a user who
// agrees at once would do, for the tests of the install steps behind a
// window: a hidden top-level window of the setup window's class. When the
// message loop runs it refuses (a newer version is installed) or starts the
// installation; it follows the worker's posted progress and results, and
// closes on the run's final result, which ends the loop with exit code 0
// (installed), 1 (failed) or 2 (refused). Other processes find it by its
// class (it serves the user's remote window lookups), so a second installer
// brings it forward and ends.
// UI thread.
#pragma once

#include <vector>

#include "install/core/installer.h"
#include "platform/window/win_types.h"

// Makes the window for `installer` (which must outlive it); false when it
// cannot be made.
bool CreateStandInSetupWindow(Installer& installer);

// What the latest window received, in order (kept after it closes).
struct StandInSetupLog {
  std::vector<int> progress;
  std::vector<int> results;
};
const StandInSetupLog& StandInSetupLogForTesting();
