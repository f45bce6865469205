#include "pagehost/host_loop_pump.h"

#include <algorithm>
#include <utility>

uint32_t MessageLoopPump::GetWaitDescriptors(int32_t* descriptors, uint32_t capacity) {
  const vq::win::MessageLoop::Wait wait = vq::win::MessageLoop::prepare_wait();
  const size_t count = std::min<size_t>(wait.descriptors.size(), capacity);
  std::copy_n(wait.descriptors.begin(), count, descriptors);
  return static_cast<uint32_t>(wait.descriptors.size());
}

int32_t MessageLoopPump::GetWaitTimeout() { return vq::win::MessageLoop::prepare_wait().timeout_ms; }

bool MessageLoopPump::Dispatch(int32_t* exit_code) {
  const std::optional<int32_t> quit = loop_.dispatch_ready();
  if (!quit)
    return false;
  if (exit_code)
    *exit_code = *quit;
  if (on_end_)
    std::exchange(on_end_, nullptr)(*quit);
  return true;
}
