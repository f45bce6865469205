#include "loginservice/webview/web_view.h"

#include <json/json.h>

#include <cmath>
#include <memory>
#include <vector>

#include "pageipc/ipc_catalogue.h"
#include "platform/text/utf.h"
#include "platform/thread/address_wait.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"

namespace Webarbor {

using YY::Base::E_INVALIDARG;
using YY::Base::E_POINTER;
using YY::Base::E_UNEXPECTED;
using YY::Base::HRESULT_FROM_WIN32;
using YY::Base::S_FALSE;
using YY::Base::S_OK;
using YY::Base::Memory::MakeRefPtr;
using YY::Base::Memory::RefPtr;
using YY::Base::Memory::WeakPtr;
using YY::Base::Threading::TaskRunner;
namespace ipc = pagehost::ipc;

namespace {

constexpr uint32_t kMaxViews = 0xFFFE;
// A navigation another one replaced: no failure of the page.
constexpr int32_t kNavigationAborted = -3;
constexpr auto kCrossThreadCreateWait = std::chrono::milliseconds(5000);

int32_t RoundHalfAway(double value) { return static_cast<int32_t>(std::lround(value)); }

uint32_t SystemDpi() {
  const int32_t dpi = vq::win::get_system_dpi();
  return dpi > 0 ? static_cast<uint32_t>(dpi) : 96;
}

}  // namespace

WebView::WebView(WebViewDelegate* delegate, WeakPtr<TaskRunner> thread_runner, WeakPtr<WebViewManger> manager,
                 vq::win::Hwnd parent, std::u16string url, uint32_t flags)
    : delegate_(delegate),
      delegate_token_(delegate ? delegate->GetObserverPtr() : YY::Base::Memory::ObserverPtr<WebViewDelegate>()),
      manager_(std::move(manager)),
      thread_runner_(std::move(thread_runner)),
      parent_(parent),
      url_(std::move(url)),
      flags_(flags) {}

bool WebView::OnViewThread() const {
  const RefPtr<TaskRunner> runner = thread_runner_.Lock();
  return !runner || runner == TaskRunner::GetCurrent();
}

bool WebView::RepostToViewThread(std::function<void(WebView*)> task) {
  if (OnViewThread())
    return false;
  if (const RefPtr<TaskRunner> runner = thread_runner_.Lock())
    (void)runner->PostTask([self = RefPtr<WebView>(this), task = std::move(task)] { task(self.Get()); });
  return true;
}

void WebView::Send(Ipc::IpcMessage message) {
  if (const RefPtr<WebViewManger> manager = manager_.Lock())
    (void)manager->SendIpcMessage(std::move(message));
}

int32_t WebView::DeviceToLogical(int32_t value) const {
  if (value == 0 || scale_ == 0)
    return 0;
  return RoundHalfAway(value / static_cast<double>(scale_));
}

int32_t WebView::LogicalToDevice(int32_t value) const {
  if (value == 0)
    return 0;
  return RoundHalfAway(value * static_cast<double>(scale_));
}

bool WebView::RecomputeScale() {
  if (forced_scale_)
    return false;
  const float old = scale_;
  scale_ = (dpi_ == 0 || !(text_scale_factor_ > 0)) ? 0.0f : static_cast<float>(text_scale_factor_ * dpi_ / 96.0);
  return scale_ != old;
}

void WebView::ReapplySize() {
  if (has_size_)
    (void)SetWindowPos(0, 0, 0, LogicalToDevice(width_), LogicalToDevice(height_), kSwpResize);
  if (WebViewDelegate* delegate = delegate_token_.Get())
    delegate->OnViewScaleChanged(this);
}

void WebView::Navigate(const std::u16string& url) {
  if (RepostToViewThread([url](WebView* v) { v->Navigate(url); }))
    return;
  const uint32_t id = GetViewId();
  if (id == 0)
    return;
  url_ = url;
  Send(ipc::IPC_View_Navigate::Encode(id, url, 0));
}

void WebView::ExecScriptEx(const std::u16string& script, bool flag, std::function<void()> on_lost) {
  if (RepostToViewThread([script, flag, on_lost](WebView* v) { v->ExecScriptEx(script, flag, on_lost); }))
    return;
  // From here on, wherever the script is dropped its sender hears of it.
  PageScript page_script{{}, on_lost ? std::make_shared<ScriptLoss>(std::move(on_lost), thread_runner_) : nullptr};
  const uint32_t id = GetViewId();
  if (id == 0)
    return;
  page_script.message = ipc::IPC_View_ExecScriptEx::Encode(id, script, flag ? 1 : 0);
  if (page_pending_)
    HoldScript(std::move(page_script));
  else if (const RefPtr<WebViewManger> manager = manager_.Lock())
    manager->SendScript(std::move(page_script));
}

void WebView::Refresh() {
  if (RepostToViewThread([](WebView* v) { v->Refresh(); }))
    return;
  // Sent even for a closed view, carrying id 0, which the host refuses.
  Send(ipc::IPC_View_Refresh::Encode(GetViewId()));
}

void WebView::ShowBrowser(bool show) {
  if (RepostToViewThread([show](WebView* v) { v->ShowBrowser(show); }))
    return;
  if (const uint32_t id = GetViewId())
    Send(ipc::IPC_View_ShowBrowser::Encode(id, show ? 1 : 0));
}

void WebView::ShowDevTools() {
  if (RepostToViewThread([](WebView* v) { v->ShowDevTools(); }))
    return;
  if (const uint32_t id = GetViewId())
    Send(ipc::IPC_View_ShowDevTools::Encode(id, 0, 0, 0, 0, 0));
}

void WebView::UpdatePosition(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (RepostToViewThread([=](WebView* v) { v->UpdatePosition(x, y, width, height); }))
    return;
  width_ = DeviceToLogical(width);
  height_ = DeviceToLogical(height);
  has_size_ = true;
  if (const uint32_t id = GetViewId())
    Send(ipc::IPC_View_UpdatePosition::Encode(id, x, y, width, height));
}

HRESULT WebView::SetWindowPos(uint64_t insert_after, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags) {
  if (RepostToViewThread([=](WebView* v) { (void)v->SetWindowPos(insert_after, x, y, cx, cy, flags); }))
    return S_OK;
  if ((flags & kSwpNoSize) == 0) {
    width_ = DeviceToLogical(cx);
    height_ = DeviceToLogical(cy);
    has_size_ = true;
  }
  if ((flags & (kSwpNoSize | kSwpNoMove)) != (kSwpNoSize | kSwpNoMove))
    flags |= kSwpNoSendChanging;
  const uint32_t id = GetViewId();
  if (id == 0 || id == kFailedViewId || !manager_.Lock())
    return kNotInitialized;
  // The host's window is another process's: it is always moved by message.
  Send(ipc::IPC_View_SetWindowPos::Encode(id, insert_after, x, y, cx, cy, flags));
  return S_OK;
}

void WebView::SetTextScale(double factor) {
  if (RepostToViewThread([factor](WebView* v) { v->SetTextScale(factor); }))
    return;
  text_scale_factor_ = factor;
  if (RecomputeScale())
    ReapplySize();
}

void WebView::Close() {
  if (const RefPtr<WebViewManger> manager = manager_.Lock())
    (void)manager->CloseView(this);
}

void WebView::Detach() {
  if (WebViewDelegate* delegate = delegate_token_.Get())
    delegate->OnViewDetached(this);
  host_window_ = 0;
}

void WebView::CloseOnViewThread() {
  if (RepostToViewThread([](WebView* v) { v->CloseOnViewThread(); }))
    return;
  DropHeldScripts(u"its view closed");
  page_pending_ = false;
  page_failed_ = false;
  Detach();
  if (WebViewDelegate* delegate = delegate_token_.Get())
    delegate->OnViewClosed(this);
  // The weak manager stays: a closed view's Refresh still goes out (with id
  // 0), as callers of the host expect.
  delegate_ = nullptr;
  delegate_token_ = {};
  view_id_.store(0);
}

void WebView::OnReady(uint64_t host_window) {
  host_window_ = host_window;
  // One DPI for every monitor: the host's window has the system's.
  dpi_ = SystemDpi();
  if (const RefPtr<WebViewManger> manager = manager_.Lock())
    text_scale_factor_ = manager->GetTextScaleFactor();
  RecomputeScale();
  if (WebViewDelegate* delegate = delegate_token_.Get())
    delegate->OnViewReady(this);
  if (size_pending_) {
    size_pending_ = false;
    if (has_size_) {
      (void)SetWindowPos(0, 0, 0, LogicalToDevice(width_), LogicalToDevice(height_), kSwpResize);
      if (WebViewDelegate* delegate = delegate_token_.Get())
        delegate->OnViewRestored(this);
    }
  }
}

void WebView::DispatchEvent(const Ipc::IpcReceivedMessage& message, HRESULT& result, bool* handled) {
  *handled = true;
  const Ipc::IpcItemCursor after_id = Ipc::NextIpcItem(message.arguments);
  if (message.name == ipc::IPC_ViewHost_OnInitViewReady::kName) {
    uint64_t window = 0;
    if (Ipc::IpcReadUInt64(after_id, &window))
      OnReady(window);
    return;
  }
  if (message.name == ipc::IPC_ViewHost_OnDpiChanged::kName) {
    uint32_t dpi = 0;
    if (Ipc::IpcReadUInt32(after_id, &dpi) && dpi != 0 && dpi != dpi_) {
      dpi_ = dpi;
      if (RecomputeScale())
        ReapplySize();
    }
    return;
  }
  const RefPtr<WebViewManger> manager = manager_.Lock();
  if (message.name == ipc::IPC_ViewHost_OnRenderGone::kName) {
    if (manager)
      manager->OnViewRenderGone(RefPtr<WebView>(this));
    return;
  }
  if (message.name == ipc::IPC_ViewHost_OnAppWindowDestory::kName) {
    if (manager)
      (void)manager->CloseView(this);
    return;
  }
  // The page is there again: what waited for it goes before anything its
  // window sends on hearing of the load. Or its main frame failed to load
  // (offline): the waiting is over, and the senders hear of it.
  if (message.name == ipc::IPC_ViewHost_OnMainFrameLoadCompleted::kName && page_pending_)
    SendHeldScripts();
  if (message.name == ipc::IPC_ViewHost_OnNavigateError::kName && page_pending_ && !page_failed_) {
    Ipc::NavigateErrorArgs failed;
    if (Ipc::ReadNavigateErrorArgs(after_id, &failed) && failed.frame.length == 0 &&
        static_cast<int32_t>(failed.status) != kNavigationAborted)
      OnPageFailed();
  }
  if (WebViewDelegate* delegate = delegate_token_.Get(); delegate && delegate->OnIpcMessage(this, message, result))
    return;
  if (message.name == ipc::IPC_ViewHost_OnAppWindowClose::kName) {
    if (manager)
      (void)manager->CloseView(this);
    return;
  }
  *handled = false;
}

// ---- the manager's side of the views ----

uint32_t WebViewManger::AllocateViewId() {
  if (views_.size() > kMaxViews)
    return kFailedViewId;
  uint32_t id = last_view_id_;
  for (;;) {
    ++id;
    // 0 means "no id", 0xFFFF a failed registration, and the host refuses
    // 0xFFFFFFFF: none of them is ever handed out.
    if (id == 0 || id == kFailedViewId || id == 0xFFFFFFFFu || views_.contains(id))
      continue;
    last_view_id_ = id;
    return id;
  }
}

void WebViewManger::SendViewCreation(WebView* view, bool connect) {
  if (connect)
    Connect();
  Json::Value options(Json::objectValue);
  const uint32_t flags = view->flags_;
  options["url"] = vq::text::to_utf8(view->url_);
  options["transparent"] = (flags & kViewTransparent) != 0;
  options["contentmenu"] = (flags & kViewContextMenu) != 0;
  options["canopenurlfortab"] = (flags & kViewOpenUrlForTab) != 0;
  options["nwactive"] = (flags & kViewActivateNewWindows) != 0 ? 1 : 0;
  options["HasTaskbarIcon"] = (flags & kViewTaskbarIcon) != 0;
  options["NotifySC_CLOSE"] = true;
  options["SkipWM_WINDOWPOSCHANGING"] = true;
  options["SkipUpdatePointForWM_WINDOWPOSCHANGING"] = true;
  options["SkipUpdateSizeForWM_WINDOWPOSCHANGING"] = true;
  Json::StreamWriterBuilder writer;
  const std::u16string text = vq::text::from_utf8(Json::writeString(writer, options));
  // The host draws into the parent by the display server's id (0 headless).
  const uint64_t parent = vq::win::native_window_id(view->parent_);
  (void)SendIpcMessage(ipc::IPC_Process_CreateView::Encode(view->GetViewId(), parent, 0, 0, 0, 0, text));
}

HRESULT WebViewManger::CreateView(vq::win::Hwnd parent, std::u16string_view url, uint32_t flags,
                                  WebViewDelegate* delegate, RefPtr<WebView>* out) {
  if (!out)
    return E_POINTER;
  out->Reset();
  if (!initialized_)
    return kNotReady;
  if (!delegate || url.empty())
    return E_INVALIDARG;
  const RefPtr<TaskRunner> manager_runner = manager_runner_.Lock();
  const RefPtr<TaskRunner> here = TaskRunner::GetCurrent();
  if (!manager_runner || !here)
    return E_UNEXPECTED;
  if (parent.value != 0) {
    if (flags & kViewTransparent)
      return E_INVALIDARG;
    if (!vq::win::is_window(parent))
      return kInvalidWindow;
  }
  RefPtr<WebView> view = MakeRefPtr<WebView>(delegate, WeakPtr<TaskRunner>(here), WeakPtr<WebViewManger>(this), parent,
                                             std::u16string(url), flags);
  if (options_->has_forced_scale) {
    view->scale_ = options_->forced_scale;
    view->forced_scale_ = true;
  } else {
    view->dpi_ = SystemDpi();
    view->text_scale_factor_ = text_scale_factor_;
    view->RecomputeScale();
  }

  if (manager_runner == here) {
    const uint32_t id = AllocateViewId();
    if (id == kFailedViewId)
      return kNoResources;
    view->view_id_.store(id);
    views_[id] = view;
    SendViewCreation(view.Get());
  } else {
    (void)manager_runner->PostTask([weak = WeakPtr<WebViewManger>(this), view] {
      const RefPtr<WebViewManger> self = weak.Lock();
      uint32_t expected = 0;
      if (!self) {
        view->view_id_.compare_exchange_strong(expected, kFailedViewId);
      } else {
        const uint32_t id = self->AllocateViewId();
        if (view->view_id_.compare_exchange_strong(expected, id) && id != kFailedViewId) {
          self->views_[id] = view;
          self->SendViewCreation(view.Get());
        }
      }
      vq::platform::wake_by_address_all(view->view_id_);
    });
    const auto give_up = std::chrono::steady_clock::now() + kCrossThreadCreateWait;
    while (view->view_id_.load() == 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !vq::platform::wait_on_address(view->view_id_, 0, left))
        break;
    }
    uint32_t expected = 0;
    if (view->view_id_.compare_exchange_strong(expected, kFailedViewId))
      return HRESULT_FROM_WIN32(YY::Base::ERROR_TIMEOUT);
    if (expected == kFailedViewId)
      return kNoResources;
  }
  delegate->OnViewCreated(view.Get());
  *out = std::move(view);
  return S_OK;
}

HRESULT WebViewManger::CloseView(WebView* view) {
  if (!initialized_)
    return kNotReady;
  if (!view)
    return E_INVALIDARG;
  const uint32_t id = view->GetViewId();
  if (id == 0 || id == kFailedViewId)
    return kNotFound;
  const RefPtr<WebViewManger> owner = view->manager_.Lock();
  if (!owner)
    return S_FALSE;
  if (owner.Get() != this)
    return kNotFound;
  const RefPtr<TaskRunner> runner = manager_runner_.Lock();
  if (!runner)
    return E_UNEXPECTED;
  if (runner != TaskRunner::GetCurrent()) {
    (void)runner->PostTask([weak = WeakPtr<WebViewManger>(this), keep = RefPtr<WebView>(view)] {
      if (const RefPtr<WebViewManger> self = weak.Lock())
        (void)self->CloseView(keep.Get());
    });
    return S_OK;
  }
  const auto found = views_.find(id);
  if (found == views_.end() || found->second.Get() != view)
    return kNotFound;
  (void)SendIpcMessage(ipc::IPC_View_Close::Encode(id));
  RefPtr<WebView> keep = std::move(found->second);
  views_.erase(found);
  keep->CloseOnViewThread();
  return S_OK;
}

void WebViewManger::DetachViewsForReconnect() {
  for (const RefPtr<WebView>& view : SnapshotViews()) {
    // A view of another thread hears of it in any case; one of this thread
    // only when it had a window to lose. Either way its page is made anew.
    const bool posted = view->RepostToViewThread([](WebView* v) {
      v->page_pending_ = true;
      v->page_failed_ = false;
      if (v->host_window_ != 0)
        v->size_pending_ = true;
      v->Detach();
    });
    if (posted)
      continue;
    view->page_pending_ = true;
    view->page_failed_ = false;
    if (view->host_window_ != 0) {
      view->size_pending_ = true;
      view->Detach();
    }
  }
}

void WebViewManger::OnViewRenderGone(const RefPtr<WebView>& view) {
  if (!OnManagerThread()) {
    if (const RefPtr<TaskRunner> runner = manager_runner_.Lock())
      (void)runner->PostTask([weak = WeakPtr<WebViewManger>(this), view] {
        if (const RefPtr<WebViewManger> self = weak.Lock())
          self->OnViewRenderGone(view);
      });
    return;
  }
  if (reconnect_count_ < options_->reconnect_limit) {
    ++reconnect_count_;
    (void)SendIpcMessage(ipc::IPC_View_Refresh::Encode(view->GetViewId()));
    if (WebViewDelegate* delegate = view->delegate_token_.Get())
      delegate->OnViewRestored(view.Get());
  } else {
    (void)CloseView(view.Get());
  }
}

bool WebViewManger::OnViewHostMessage(const Ipc::IpcReceivedMessage& message, HRESULT& result) {
  uint32_t id = 0;
  if (!Ipc::IpcReadUInt32(message.arguments, &id))
    return false;
  const auto found = views_.find(id);
  if (found == views_.end())
    return false;
  const RefPtr<WebView> view = found->second;
  if (!view->OnViewThread()) {
    // The copy keeps the receive buffer (and the cursor into it) alive.
    (void)view->RepostToViewThread([copy = message](WebView* v) {
      HRESULT ignored = S_OK;
      bool handled = false;
      v->DispatchEvent(copy, ignored, &handled);
    });
    result = S_OK;
    return true;
  }
  bool handled = false;
  view->DispatchEvent(message, result, &handled);
  return handled;
}

// ---- argument readers ----

namespace Ipc {

namespace {
// Reads the current item into `out` and steps on; false at a wrong length.
bool TakeU32(IpcItemCursor* cursor, uint32_t* out) {
  const bool ok = IpcReadUInt32(*cursor, out);
  *cursor = NextIpcItem(*cursor);
  return ok;
}
bool TakeEmpty(IpcItemCursor* cursor) {
  const bool ok = IpcReadPlaceholder(*cursor);
  *cursor = NextIpcItem(*cursor);
  return ok;
}
void TakeText(IpcItemCursor* cursor, IpcWideText* out) {
  *out = IpcReadWideText(*cursor);
  *cursor = NextIpcItem(*cursor);
}
}  // namespace

bool ReadNewWindow3Args(IpcItemCursor cursor, NewWindow3Args* out) {
  if (!TakeU32(&cursor, &out->flags) || !TakeEmpty(&cursor) || !TakeU32(&cursor, &out->kind))
    return false;
  TakeText(&cursor, &out->url);
  TakeText(&cursor, &out->referrer);
  return true;
}

bool ReadAppCmdInvokeArgs(IpcItemCursor cursor, AppCmdInvokeArgs* out) {
  for (IpcWideText& text : out->texts)
    TakeText(&cursor, &text);
  return true;
}

bool ReadMainFrameLoadCompletedArgs(IpcItemCursor cursor, MainFrameLoadCompletedArgs* out) {
  TakeText(&cursor, &out->url);
  TakeText(&cursor, &out->title);
  return TakeU32(&cursor, &out->status) && TakeU32(&cursor, &out->code);
}

bool ReadNavigateErrorArgs(IpcItemCursor cursor, NavigateErrorArgs* out) {
  if (!TakeEmpty(&cursor))
    return false;
  TakeText(&cursor, &out->url);
  TakeText(&cursor, &out->frame);
  return TakeU32(&cursor, &out->status) && TakeEmpty(&cursor);
}

}  // namespace Ipc

}  // namespace Webarbor
