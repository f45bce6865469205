#include "updateagent/caller_delivery.h"

#include <unistd.h>

#include "platform/window/remote_window.h"

CallerPoster ProcessCallerPoster() {
  return [](vq::win::Hwnd window, uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam) {
    const vq::win::RemoteWindow target{static_cast<int32_t>(::getpid()), window.value};
    return vq::win::remote_post_message(target, message, wparam, lparam);
  };
}

CopyDataSender ProcessCopyDataSender() {
  return [](vq::win::Hwnd window, uintptr_t dw_data, std::span<const uint8_t> bytes, uint32_t timeout_ms) {
    const vq::win::RemoteWindow target{static_cast<int32_t>(::getpid()), window.value};
    vq::win::LResult ignored = 0;
    return vq::win::remote_send_copy_data(target, dw_data, bytes, timeout_ms, &ignored);
  };
}
