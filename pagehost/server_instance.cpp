#include "pagehost/server_instance.h"

#include <algorithm>

#include "common/log_rate_limit.h"
#include "common/log_writer.h"
#include "pagehost/chrome_context.h"
#include "pagehost/page_server.h"
#include "pageipc/ipc_catalogue.h"

namespace Webarbor {

namespace {

using YY::Base::Memory::RefPtr;
using YY::Base::Memory::WeakPtr;
using namespace pagehost::ipc;

constexpr uint32_t kReservedViewId = 0xFFFFFFFF;

// The closed handler: the client went (a failed or short read, a bad frame).
// The instance owns the handler, so it never outlives `self`.
Ipc::IpcMessageDispatcher::ErrorHandler ClosedHandler(const WeakPtr<WebViewServerInstanceManger>& manager,
                                                      WebViewServerInstance* self) {
  return [manager, self](uint32_t) {
    if (const RefPtr<WebViewServerInstanceManger> server = manager.Lock())
      server->OnClientClosed(self);
  };
}

}  // namespace

WebViewServerInstance::WebViewServerInstance(WeakPtr<WebViewServerInstanceManger> manager)
    : IpcMessageDispatcher(ClosedHandler(manager, this)), manager_(std::move(manager)) {}

WebViewServerInstance::~WebViewServerInstance() = default;

bool WebViewServerInstance::OnIpcMessage(const Ipc::IpcReceivedMessage& message, HRESULT& result) {
  switch (RoutePipeRequest(message.name)) {
    case PipeRoute::CreateView: {
      IPC_Process_CreateView::Values values{};
      if (!IPC_Process_CreateView::Decode(message.arguments, &values)) {
        result = YY::Base::E_INVALIDARG;
        return true;
      }
      result = CreateView(std::get<0>(values), std::get<1>(values), std::get<6>(values));
      // Answered whatever its status; the read loop answers only failures.
      if (result == YY::Base::S_OK && message.request_id != 0)
        PostIpcMessage(Ipc::BuildReplyIpcMessage(message.request_id, result));
      return true;
    }
    case PipeRoute::Process: {
      const RefPtr<WebViewServerInstanceManger> manager = manager_.Lock();
      return manager && manager->HandleProcessRequest(this, message.name, message.arguments, &result);
    }
    case PipeRoute::View: return OnViewRequest(message, result);
    case PipeRoute::NotHandled: break;
  }
  return false;
}

bool WebViewServerInstance::OnViewRequest(const Ipc::IpcReceivedMessage& message, HRESULT& result) {
  uint32_t view_id = 0;
  if (!ReadViewId(message.arguments, &view_id))
    return false;
  const auto found =
      std::find_if(views_.begin(), views_.end(), [&](const auto& entry) { return entry.first == view_id; });
  if (found == views_.end()) {
    result = kStatusViewNotFound;
    return true;
  }
  // The request may close the view and so remove it.
  result = found->second->HandlePipeRequest(message.name, message.arguments);
  return true;
}

HRESULT WebViewServerInstance::CreateView(uint32_t view_id, uint64_t parent_window, const std::u16string& options) {
  if (view_id == 0 || view_id == kReservedViewId)
    return YY::Base::E_INVALIDARG;
  if (std::any_of(views_.begin(), views_.end(), [&](const auto& entry) { return entry.first == view_id; }))
    return kStatusViewIdInUse;
  if (views_.size() >= kMaxViews) {
    static LogRateLimit refused_views(u"refused views");
    if (refused_views.Allow())
      VQ_LOG(kLogWarn, u"view %u is refused: the client has %zu views already", view_id, views_.size());
    return kStatusTooManyViews;
  }
  const RefPtr<WebViewServerInstanceManger> manager = manager_.Lock();
  if (!manager)
    return YY::Base::E_FAIL;
  auto view = std::make_unique<CRenderView>(view_id, this);
  view->SetOptions(std::make_shared<const CChromeContext>(CChromeContext::Parse(options)));
  view->SetParentWindow(parent_window);
  CRenderView* made = view.get();
  views_.emplace_back(view_id, std::move(view));
  const HRESULT created = made->CreateBrowser(&manager->App());
  if (created < 0) {
    std::erase_if(views_, [&](const auto& entry) { return entry.second.get() == made; });
    return created;
  }
  manager->OnViewCreated();
  return created;
}

void WebViewServerInstance::RemoveView(CRenderView* view) {
  const auto found =
      std::find_if(views_.begin(), views_.end(), [&](const auto& entry) { return entry.second.get() == view; });
  if (found == views_.end())
    return;
  if (const RefPtr<WebViewServerInstanceManger> manager = manager_.Lock())
    manager->OnViewsRemoved(1);
  const std::unique_ptr<CRenderView> gone = std::move(found->second);
  views_.erase(found);
  gone->CloseBrowser();
}

void WebViewServerInstance::ClearViews() {
  if (const RefPtr<WebViewServerInstanceManger> manager = manager_.Lock())
    manager->OnViewsRemoved(static_cast<uint32_t>(views_.size()));
  while (!views_.empty()) {
    const std::unique_ptr<CRenderView> gone = std::move(views_.back().second);
    views_.pop_back();
    gone->CloseBrowser();
  }
}

void WebViewServerInstance::PostTextScaleFactor(double factor) {
  PostIpcMessage(IPC_WebViewServerInstance_OnTextScaleFactorChanged::Encode(factor));
}

void WebViewServerInstance::PostCookieResult(int32_t event, const std::u16string& url, const std::u16string& cookies) {
  if (event == kEngineGetCookieResult)
    PostIpcMessage(IPC_Process_GetCookie::Encode(url, cookies, 1));
  else
    PostIpcMessage(IPC_Process_GetCookieEx::Encode(url, cookies, 1, 1));
}

CRenderView* WebViewServerInstance::FindViewByWindow(uint64_t window) const {
  for (const auto& [id, view] : views_) {
    if (window != 0 && view->GetBrowserWindowHandle() == window)
      return view.get();
  }
  return nullptr;
}

}  // namespace Webarbor
