// A folder chooser for window code: the picker runs on a thread of its own
// while the calling UI thread keeps dispatching its messages (paint,
// timers, posted progress), as a modal dialog's loop does; the owner takes
// no input meanwhile. UI thread of the owner.
#pragma once

#include "platform/desktop/folder_picker.h"
#include "platform/window/win_types.h"

namespace vq::platform {

// Disables `owner` (when given) until the picker answers. A WM_QUIT met
// meanwhile is posted again once the picker has answered, so the caller's
// own loop still ends.
FolderPickResult pick_folder_modal(FolderPicker& picker, const FolderPickRequest& request, win::Hwnd owner);

}  // namespace vq::platform
