// OnScreenKeyboardManager: brings the desktop's touch keyboard up when the
// user taps into a text field and puts it away when the field loses the
// focus, for the whole process.
//
// Requests only record the wanted state; each one queues its own check 10 ms
// later on the timer service, and every check compares the keyboard with the
// wanted state current when it runs, so a show quickly followed by a hide
// settles on hidden without the keyboard flashing up. Checks are tied to the
// manager's liveness and are skipped once it is gone. On a desktop without a
// touch keyboard (vq::win::touch_keyboard) requests do nothing. UI thread
// only; nothing is reported.
#pragma once

#include "zuruva/core/weak.h"

namespace zuruva {

class OnScreenKeyboardManager : public WeakBase {
 public:
  // The process's one manager, made on first use and ended at exit.
  static OnScreenKeyboardManager& Instance();

  // Asks for the keyboard shown or hidden.
  void RequestKeyboard(bool show);
  // Shows or hides the keyboard when it differs from the wanted state.
  void ApplyKeyboardState();

  bool wanted() const { return wanted_; }

 private:
  static constexpr int kDelayMs = 10;

  bool wanted_ = false;
};

}  // namespace zuruva
