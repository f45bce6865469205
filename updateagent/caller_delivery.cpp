#include "updateagent/caller_delivery.h"

#include <unistd.h>

#include "platform/window/remote_window.h"

CallerPoster ProcessCallerPoster() {
  return [](vq::win::Hwnd window, uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam) {
    const vq::win::RemoteWindow target{static_cast<int32_t>(::getpid()), window.value};
    return vq::win::remote_post_message(target, message, wparam, lparam);
  };
}
