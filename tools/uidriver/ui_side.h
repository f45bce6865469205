// The UI thread's half of vq_uidriver: a message-only window through which
// the driver thread runs code on the UI thread (in whatever loop it is: the
// program's own, a message box's, a tracked menu's), and the idle hook that
// tells the driver when the UI has settled.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/window/win_types.h"

namespace vq::uidriver {

class UiSide {
 public:
  // On the UI thread, before its message loop runs.
  UiSide();
  ~UiSide();
  UiSide(const UiSide&) = delete;
  UiSide& operator=(const UiSide&) = delete;

  // Driver thread: waits until the UI thread has handled everything queued
  // before the call and gone idle (in a tracked menu, which knows no idle
  // time: until it handled the call's message). False after 30 seconds.
  bool Settle();
  // Driver thread: runs `call` on the UI thread and waits for it. The call
  // must not run a loop of its own (a modal box, a menu).
  void Query(const std::function<void()>& call);
  // Driver thread: runs `call` on the UI thread without waiting; it may open
  // a modal box.
  void Post(std::function<void()> call);

 private:
  static vq::win::LResult Proc(vq::win::Hwnd hwnd, uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam);
  void OnSettleMessage(uint64_t ticket);
  bool OnIdle();

  vq::win::Hwnd hwnd_;
  uint64_t hook_ = 0;
  std::mutex mu_;
  std::condition_variable changed_;
  uint64_t posted_ = 0;
  uint64_t handled_ = 0;
  bool settled_ = false;
};

}  // namespace vq::uidriver
