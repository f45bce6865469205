// Test support of the installer's and the uninstaller's windows: the setup
// skin in one language on the test desktop (manual clock, pinned fonts),
// and a user's hands on windows that open modal dialogs. A modal dialog
// runs its own loop inside the handler that opened it, so a test queues its
// answer before the click that opens it: the loop dispatches the queued
// step once the dialog shows.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/window/win_types.h"

namespace setup_testing {

// The setup skin (resource 202 of the test program) in a language, 0
// English, 1 Chinese, 2 Russian; stopped with the object.
class SetupSkinSession {
 public:
  explicit SetupSkinSession(int language = 0);
  ~SetupSkinSession();
  SetupSkinSession(const SetupSkinSession&) = delete;
  SetupSkinSession& operator=(const SetupSkinSession&) = delete;
};

// Presses and releases the left button over a control of `hwnd` (laid out
// first); nothing is dispatched yet.
void QueueClick(vq::win::Hwnd hwnd, const char16_t* control);
// Queues a message that runs `step` with the first shown window of
// `window_class` once the thread dispatches it while such a window exists
// (laid out first); the test fails when none shows, unless `must_show` is
// false (a step that answers a dialog that must not come).
void QueueDialogStep(const char16_t* window_class, std::function<void(vq::win::Hwnd)> step, bool must_show = true);
// Runs the thread until nothing is due; the exit code of a WM_QUIT met.
std::optional<int32_t> PumpUi();

// A label's text, a control's visibility, a tab box's page.
std::u16string LabelText(vq::win::Hwnd hwnd, const char16_t* name);
bool Visible(vq::win::Hwnd hwnd, const char16_t* name);
bool Enabled(vq::win::Hwnd hwnd, const char16_t* name);
int Page(vq::win::Hwnd hwnd, const char16_t* tab_box);

}  // namespace setup_testing
