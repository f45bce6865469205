// The host's main loop as the engine's loop drives it (HostLoopPump): the
// calling thread's message loop of the windowing layer, which runs its
// YY::Base runner, its timers and its windows. The engine waits on the
// descriptors with the time-out given, then dispatches; the loop has ended
// once a WM_QUIT was met, and its code is the host's exit code. `on_end`
// runs once, with that code, when the loop ends, before the engine hears of
// it.
//
// Thread: the one whose loop it is (the thread that calls ChromeShell).
#pragma once

#include <functional>
#include <utility>

#include "pagehost/chrome_shell.h"
#include "platform/window/message_loop.h"

class MessageLoopPump final : public HostLoopPump {
 public:
  explicit MessageLoopPump(std::function<void(int32_t exit_code)> on_end = {}) : on_end_(std::move(on_end)) {}

  uint32_t GetWaitDescriptors(int32_t* descriptors, uint32_t capacity) override;
  int32_t GetWaitTimeout() override;
  bool Dispatch(int32_t* exit_code) override;

 private:
  vq::win::MessageLoop loop_;
  std::function<void(int32_t)> on_end_;
};
