#include "loginservice/webview/view_event.h"

#include "loginservice/webview/web_view.h"
#include "pageipc/ipc_catalogue.h"

namespace Webarbor {

namespace ipc = pagehost::ipc;

bool DecodeViewEvent(const Ipc::IpcReceivedMessage& message, ViewEvent* out) {
  const Ipc::IpcItemCursor after_id = Ipc::NextIpcItem(message.arguments);
  out->name = std::u16string(message.name.begin(), message.name.end());
  if (message.name == ipc::IPC_ViewHost_OnUrlChange::kName) {
    out->texts[0] = Ipc::IpcReadWideText(after_id).ToString();
  } else if (message.name == ipc::IPC_ViewHost_AppCmdInvoke::kName) {
    Ipc::AppCmdInvokeArgs args;
    if (!Ipc::ReadAppCmdInvokeArgs(after_id, &args))
      return false;
    for (int i = 0; i < 4; ++i)
      out->texts[i] = args.texts[i].ToString();
  } else if (message.name == ipc::IPC_ViewHost_OnNewWindow3::kName) {
    Ipc::NewWindow3Args args;
    if (!Ipc::ReadNewWindow3Args(after_id, &args))
      return false;
    out->texts[0] = args.url.ToString();
  } else if (message.name == ipc::IPC_ViewHost_OnNavigateError::kName) {
    Ipc::NavigateErrorArgs args;
    if (!Ipc::ReadNavigateErrorArgs(after_id, &args))
      return false;
    out->has_frame = args.frame.length != 0;
    out->error_code = static_cast<int32_t>(args.status);
  } else if (message.name != ipc::IPC_ViewHost_OnRenderGone::kName &&
             message.name != ipc::IPC_ViewHost_OnDocumentComplete::kName &&
             message.name != ipc::IPC_ViewHost_OnMainFrameLoadCompleted::kName) {
    return false;
  }
  return true;
}

}  // namespace Webarbor
