#include "updateagent/caller_delivery.h"

#include "platform/process/session_id.h"
#include "platform/window/remote_window.h"

CallerPoster ProcessCallerPoster() {
  return [](vq::win::Hwnd window, uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam) {
    const vq::win::RemoteWindow target{vq::platform::current_process_id(), window.value};
    return vq::win::remote_post_message(target, message, wparam, lparam);
  };
}

CopyDataSender ProcessCopyDataSender() {
  return [](vq::win::Hwnd window, uintptr_t dw_data, std::span<const uint8_t> bytes, uint32_t timeout_ms) {
    const vq::win::RemoteWindow target{vq::platform::current_process_id(), window.value};
    vq::win::LResult ignored = 0;
    return vq::win::remote_send_copy_data(target, dw_data, bytes, timeout_ms, &ignored);
  };
}
