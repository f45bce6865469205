// WebViewServerInstance: the page server's side of one connected client. It
// reads the client's messages (IpcMessageDispatcher), creates the client's
// views and routes its requests: "IPC_Process_CreateView" here, the other
// process requests to the page server, view requests to the view of that id
// among this client's views only. Each view posts its events on this
// connection alone (ViewConnection).
//
// Statuses: E_INVALIDARG for items that do not decode or a view id of 0 or
// 0xFFFFFFFF, 0x800700B7 for an id this client uses already, 0x800705AA for a
// view past the client's limit of views, 0x80070490 for
// an id it does not have, E_NOINTERFACE for an unknown view request, the
// engine's status when a browser cannot be made; an unknown process request
// or family is not handled (E_NOTIMPL). A failed status is answered
// ("ReplyIpcMessage") when the request has an id; a CreateView with an id is
// answered whatever its status.
//
// Thread: the page server's (main) thread; no locks. The page server holds
// the instance while the client is connected; the instance holds the server
// weakly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pagehost/render_view.h"
#include "pageipc/ipc_message_dispatcher.h"
#include "yybase/memory/ref_ptr.h"

namespace Webarbor {

using YY::Base::HRESULT;
class WebViewServerInstanceManger;

class WebViewServerInstance final : public Ipc::IpcMessageDispatcher, public ViewConnection {
 public:
  // Views one client may have at once. Each is an engine browser; the
  // account service shows a hidden common page, a login window per
  // application, the account window and a few custom windows.
  static constexpr size_t kMaxViews = 64;

  explicit WebViewServerInstance(YY::Base::Memory::WeakPtr<WebViewServerInstanceManger> manager);
  ~WebViewServerInstance() override;

  bool OnIpcMessage(const Ipc::IpcReceivedMessage& message, HRESULT& result) override;

  // ViewConnection.
  YY::Base::Memory::RefValue* GetConnectionObject() override { return this; }
  HRESULT PostViewEvent(Ipc::IpcMessage message) override { return PostIpcMessage(std::move(message)); }
  size_t WaitingBytes() const override { return IpcMessageDispatcher::WaitingBytes(); }
  void RemoveView(CRenderView* view) override;

  // The status of "IPC_Process_CreateView".
  HRESULT CreateView(uint32_t view_id, uint64_t parent_window, const std::u16string& options);
  // Closes every view, the last first.
  void ClearViews();
  void PostTextScaleFactor(double factor);
  // An engine cookie answer this client asked for (event 2 or 23).
  void PostCookieResult(int32_t event, const std::u16string& url, const std::u16string& cookies);
  size_t ViewCount() const { return views_.size(); }
  // The view whose browser window is `window`, or null.
  CRenderView* FindViewByWindow(uint64_t window) const;

 private:
  bool OnViewRequest(const Ipc::IpcReceivedMessage& message, HRESULT& result);

  YY::Base::Memory::WeakPtr<WebViewServerInstanceManger> manager_;
  std::vector<std::pair<uint32_t, std::unique_ptr<CRenderView>>> views_;
};

}  // namespace Webarbor
