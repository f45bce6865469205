// The view's side of the engine's notifications: each becomes one view
// event for the client that owns the view.
#include <vector>

#include "common/log_rate_limit.h"
#include "common/log_writer.h"
#include "pagehost/page_call_limits.h"
#include "pagehost/render_view.h"
#include "pagehost/web_browser.h"

using namespace pagehost::ipc;

void CRenderView::PostPipeEvent(std::string_view name, size_t size,
                                const std::function<Webarbor::Ipc::IpcMessage()>& encode) {
  auto alive = connection_object_.Lock();
  if (!alive || !connection_)
    return;
  // One message above the cap would end the client's whole connection.
  if (size > Webarbor::Ipc::kIpcMaxMessageSize) {
    static LogRateLimit too_large(u"view events above the limit");
    if (too_large.Allow())
      VQ_LOG(kLogWarn, u"view %u: %S of %I64u bytes dropped", view_id_, std::string(name), static_cast<uint64_t>(size));
    return;
  }
  connection_->PostViewEvent(encode());
}

const char* CRenderView::PageCallRefusal(const std::u16string& key, size_t units) const {
  if (units > kMaxPageCallUnits || key.size() > kMaxPageCallKeyUnits)
    return "the call is too large";
  auto alive = connection_object_.Lock();
  if (alive && connection_ && connection_->WaitingBytes() > kMaxWaitingPageCallBytes)
    return "too many calls wait";
  return nullptr;
}

bool CRenderView::OnBeforePopup(CWebBrowser*, const std::u16string& url) {
  SendEvent<IPC_ViewHost_OnNewWindow3>(0, IpcEmpty{}, 0u, std::u16string(), url);
  return false;
}

void CRenderView::OnAfterCreated(CWebBrowser* browser) {
  EngineWindow* window = browser ? browser->GetWindow() : nullptr;
  if (!window)
    return;
  if (sink_ && sink_ != browser)
    sink_->CloseBrowser();
  sink_ = browser;
  browser_created_ = true;
  // A top-level window reports its DPI changes (every X11 view is per
  // screen); the options ask for the rest.
  if (parent_window_ == 0 || (options_ && (options_->notify_close_command || options_->skip_position_changing))) {
    StopWatchingWindow();
    watched_window_ = window;
    window->SetMessageHandler(this);
  }
  SendEvent<IPC_ViewHost_OnInitViewReady>(window->GetHandle());
  if (block_focus_)
    window->SetActivationRefused(true);
}

void CRenderView::OnBeforeClose(CWebBrowser* browser) {
  if (!browser)
    return;
  StopWatchingWindow();
  SendEvent<IPC_ViewHost_OnAppWindowDestory>();
  if (EngineWindow* window = browser->GetWindow(); window && block_focus_)
    window->SetActivationRefused(false);
}

bool CRenderView::OnExternalCall(CWebBrowser*, const std::u16string& text1, const std::u16string& text2,
                                 const std::u16string& text3, const std::u16string& text4, int32_t*, std::u16string*) {
  const size_t units = text1.size() + text2.size() + text3.size() + text4.size();
  if (const char* refusal = PageCallRefusal(text2, units)) {
    static LogRateLimit refusals(u"refused page calls");
    if (refusals.Allow())
      VQ_LOG(kLogWarn, u"view %u: a page call of %zu characters was refused: %hs", view_id_, units, refusal);
    if (const std::u16string answer = PageCallRefusalScript(PageCallCallbackName(text3), refusal); !answer.empty())
      ExecScript(answer);
    return true;
  }
  SendEvent<IPC_ViewHost_AppCmdInvoke>(text1, text2, text3, text4);
  return true;
}

void CRenderView::OnLoadingStateChange(CWebBrowser*, bool, bool can_go_back, bool can_go_forward) {
  SendEvent<IPC_ViewHost_OnCommandStateChange>(2, static_cast<uint8_t>(can_go_back));
  SendEvent<IPC_ViewHost_OnCommandStateChange>(1, static_cast<uint8_t>(can_go_forward));
}

void CRenderView::OnLoadEnd(CWebBrowser*, int32_t) {
  if (!browser_created_ || !sink_ || !sink_->GetEngineBrowser())
    return;
  SendEvent<IPC_ViewHost_OnDocumentComplete>(IpcEmpty{}, sink_->ReadCurrentUrl());
}

void CRenderView::OnLoadError(CWebBrowser* browser, int32_t code, const std::u16string&, const std::u16string& url) {
  if (!browser || !browser_created_)
    return;
  SendEvent<IPC_ViewHost_OnNavigateError>(IpcEmpty{}, url, std::u16string(), code, IpcEmpty{});
}

void CRenderView::OnMainFrameNavigated(CWebBrowser*, const std::u16string& url) {
  SendEvent<IPC_ViewHost_OnDidNavigateMainFrame>(url);
}

void CRenderView::OnMainFrameLoadCompleted(CWebBrowser*, const std::u16string& text1, const std::u16string& text2,
                                           int32_t number1, int32_t number2) {
  SendEvent<IPC_ViewHost_OnMainFrameLoadCompleted>(text1, text2, static_cast<uint32_t>(number1), number2);
}

void CRenderView::OnAddressChange(CWebBrowser*, const std::u16string& url) { SendEvent<IPC_ViewHost_OnUrlChange>(url); }

void CRenderView::OnTitleChange(CWebBrowser*, const std::u16string& title) {
  SendEvent<IPC_ViewHost_OnTitleChange>(title);
}

void CRenderView::OnDownload(CWebBrowser*, const std::u16string& url) { SendEvent<IPC_ViewHost_OnDownloadUrl>(url); }

void CRenderView::OnDragEnter(CWebBrowser*, const std::u16string& text) { SendEvent<IPC_ViewHost_OnDragEnter>(text); }

void CRenderView::OnOpenUrlForTab(CWebBrowser*, const std::u16string& url) {
  SendEvent<IPC_ViewHost_OnOpenUrlForTab>(url);
}

void CRenderView::OnRenderGone(CWebBrowser*) { SendEvent<IPC_ViewHost_OnRenderGone>(); }

void CRenderView::GetNewWindowActive(CWebBrowser*, int32_t* answer) {
  if (answer)
    *answer = nwactive_;
}
