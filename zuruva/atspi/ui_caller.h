// Runs closures of the bridge's GLib thread on the UI thread. Each one is a
// message posted to a message-only window of the UI thread, so questions
// keep their order with the actions posted before them, and a modal loop
// of the UI thread still answers them.
#pragma once

#include <atomic>
#include <functional>

#include "platform/window/win_types.h"

namespace zuruva::atspi {

class UiCaller {
 public:
  // UI thread: makes the window. False when it cannot be made.
  bool Open();
  // UI thread: dispatches the window's messages until the GLib thread has
  // sent Finish, then destroys the window. Calls made meanwhile still run.
  void CloseAfterFinish();

  // GLib thread: runs `fn` on the UI thread and waits for it. False (and
  // `fn` not run) once closing has begun or without a window.
  bool Call(const std::function<void()>& fn);
  // GLib thread: queues `fn` for the UI thread without waiting.
  bool Post(std::function<void()> fn);
  // GLib thread: the last message it sends.
  void Finish();

  // Any thread: from now on Call and Post refuse.
  void BeginClosing() { closing_ = true; }

 private:
  vq::win::Hwnd hwnd_;
  std::atomic<bool> closing_ = false;
  std::atomic<bool> finished_ = false;  // set by the window on Finish
};

}  // namespace zuruva::atspi
