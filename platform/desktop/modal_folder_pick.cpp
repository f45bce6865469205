#include "platform/desktop/modal_folder_pick.h"

#include <optional>

#include "platform/thread/thread.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

namespace vq::platform {
namespace {

// Posted to the UI thread (no window) when the picker has answered.
constexpr uint32_t kPickDone = win::WM_APP + 0x3F1;

}  // namespace

FolderPickResult pick_folder_modal(FolderPicker& picker, const FolderPickRequest& request, win::Hwnd owner) {
  const bool disabled = owner && win::is_window_enabled(owner);
  if (disabled)
    win::enable_window(owner, false);
  FolderPickResult result;
  const uint32_t ui = win::get_current_thread_id();
  vq::platform::Thread worker("folder picker", [&] {
    result = picker.pick(request);
    win::post_thread_message(ui, kPickDone, 0, 0);
  });
  std::optional<int32_t> quit;
  win::Msg msg;
  for (;;) {
    const int32_t got = win::get_message(&msg, win::Hwnd{}, 0, 0);
    if (got == 0) {
      quit = static_cast<int32_t>(msg.wparam);
      continue;  // the picker still has to answer; the quit comes back afterwards
    }
    if (got < 0 || (msg.message == kPickDone && !msg.hwnd))
      break;
    win::translate_message(&msg);
    win::dispatch_message(&msg);
  }
  worker.join();
  if (disabled)
    win::enable_window(owner, true);
  if (quit)
    win::post_quit_message(*quit);
  return result;
}

}  // namespace vq::platform
