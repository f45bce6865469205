// A view's events from the browser host as the page windows see them: the
// host's "IPC_ViewHost_" messages decoded here, beside the client that
// speaks the host's catalogue, so the windows need none of it.
#pragma once

#include <cstdint>
#include <string>

#include "pageipc/ipc_message_dispatcher.h"

namespace Webarbor {

// A view event from the browser host; the texts that its name carries.
struct ViewEvent {
  std::u16string name;
  std::u16string texts[4];  // OnUrlChange and OnNewWindow3: [0] is the URL
  bool has_frame = false;   // OnNavigateError: for a sub-frame
  int error_code = 0;
};

// Decodes a view event; false for a name the windows do not know or
// arguments of the wrong shape.
bool DecodeViewEvent(const Ipc::IpcReceivedMessage& message, ViewEvent* out);

}  // namespace Webarbor
