// Scripts reach a page of their view across a lost host.
//
// A script is lost in two ways when its host goes. The old host may never
// handle it: a killed host keeps its end of the pipe open, taking writes it
// will never read, while the system tears its memory down, and that takes a
// large host a good part of a second. And a script sent after the loss would
// reach the new host right behind the view's re-creation, which runs it in
// the empty document of a page still being made. So every script goes with a
// mark, a message no host knows, sent with a request id: the host answers it
// (E_NOTIMPL) only once it has handled what came before it. What is not
// confirmed when the connection ends goes back to its view, which keeps it,
// with what is sent meanwhile, until its page has loaded in the new host.
// When that page fails to load instead, they are dropped, and so is what is
// sent to the view until a page of it loads: the page they were meant for is
// not there to run them.
//
// Delivery is at least once. A script the old host ran but had not confirmed
// when it died (its mark's answer was still on the way) cannot be told from
// one it never read, so it goes back too and runs again in the new page: a
// lost answer to a request is worse than one given twice, which its sender
// can recognise (a window request by its trace id).
//
// A script dropped on the way (past a bound, with its view, with a host lost
// for good, with a page that failed to load) tells its sender through its
// ScriptLoss, so that a request whose answer it was is answered anyway.
#include "common/log_rate_limit.h"
#include "common/log_writer.h"
#include "loginservice/webview/web_view.h"
#include "pageipc/ipc_catalogue.h"

namespace Webarbor {

using YY::Base::Memory::RefPtr;
using YY::Base::Memory::WeakPtr;
using YY::Base::Threading::TaskRunner;

namespace {

constexpr char kHandledMarkName[] = "WebarborClient_HandledMark";

Ipc::IpcMessage HandledMark(uint64_t request_id) {
  Ipc::IpcMessage mark;
  Ipc::IpcBeginMessage(mark, Ipc::kIpcMessageHeaderSize + Ipc::IpcNameItemSize(sizeof kHandledMarkName - 1));
  Ipc::IpcWriteName(mark, kHandledMarkName, sizeof kHandledMarkName - 1);
  Ipc::IpcFinishMessage(mark);
  Ipc::IpcSetRequestId(mark, request_id);
  return mark;
}

}  // namespace

// Posted, never run inside the call that drops the script: the sender may be
// in the middle of handing over another.
ScriptLoss::~ScriptLoss() {
  if (on_lost_)
    (void)TaskRunner::PostTaskFromOtherThread(runner_.Lock(), std::move(on_lost_));
}

void WebView::HoldScript(PageScript script) {
  const size_t bytes = script.message.GetLength();
  if (page_failed_) {
    static LogRateLimit unloaded(u"scripts for a page that failed to load");
    if (unloaded.Allow())
      VQ_LOG(kLogError, u"view %u: a script of %zu bytes is not run: its page failed to load in the new host",
             GetViewId(), bytes);
    return;
  }
  if (held_scripts_.size() >= kMaxHeldScripts || held_bytes_ + bytes > kMaxHeldScriptBytes) {
    static LogRateLimit refused(u"scripts refused while a page is made anew");
    if (refused.Allow())
      VQ_LOG(kLogError, u"view %u: a script of %zu bytes is not run: %zu scripts of %zu bytes wait for its page",
             GetViewId(), bytes, held_scripts_.size(), held_bytes_);
    return;
  }
  held_bytes_ += bytes;
  held_scripts_.push_back(std::move(script));
}

void WebView::SendHeldScripts() {
  page_pending_ = false;
  page_failed_ = false;
  std::deque<PageScript> held;
  held.swap(held_scripts_);
  held_bytes_ = 0;
  const RefPtr<WebViewManger> manager = manager_.Lock();
  if (!manager)
    return;  // dropped, and their senders hear of it
  for (PageScript& script : held)
    manager->SendScript(std::move(script));
}

void WebView::OnPageFailed() {
  page_failed_ = true;
  DropHeldScripts(u"their page failed to load in the new host");
}

void WebView::DropHeldScripts(const char16_t* why) {
  if (held_scripts_.empty())
    return;
  static LogRateLimit dropped(u"scripts dropped with their page");
  if (dropped.Allow())
    VQ_LOG(kLogError, u"view %u: %zu scripts are not run: %s", GetViewId(), held_scripts_.size(), why);
  std::deque<PageScript>().swap(held_scripts_);
  held_bytes_ = 0;
}

void WebViewManger::SendScript(PageScript script) {
  const RefPtr<TaskRunner> runner = manager_runner_.Lock();
  if (!runner)
    return;
  if (runner != TaskRunner::GetCurrent()) {
    (void)runner->PostTask([weak = WeakPtr<WebViewManger>(this), script = std::move(script)]() mutable {
      if (const RefPtr<WebViewManger> self = weak.Lock())
        self->SendScript(std::move(script));
    });
    return;
  }
  // Refused while the connection stays (too large, a peer far behind): it
  // never goes, and a mark after it would confirm it. A write that fails or
  // a peer dropped for not reading ends the connection, which hands it back
  // to its view.
  if (const HRESULT sent = SendIpcMessage(script.message);
      sent == Ipc::kIpcPeerBusy || sent == Ipc::kIpcMessageTooLarge)
    return;
  const uint64_t mark = ++last_mark_;
  // An answer comes only while the pipe is open; a request failed without
  // one (a refused peer, Uninitialize) finds it closed, and the script was
  // dropped with the queue.
  AddPendingRequest(mark, [weak = WeakPtr<WebViewManger>(this), mark](HRESULT, Ipc::IpcItemCursor) {
    if (const RefPtr<WebViewManger> self = weak.Lock())
      self->ForgetScript(mark, self->IsPipeOpen());
  });
  (void)PostIpcMessage(HandledMark(mark));
  unconfirmed_bytes_ += script.message.GetLength();
  unconfirmed_scripts_.emplace(mark, std::move(script));
  // A host that never answers costs a bounded memory: the oldest are given
  // up, which their senders hear, though the host may still run them.
  while (unconfirmed_scripts_.size() > kMaxHeldScripts || unconfirmed_bytes_ > kMaxHeldScriptBytes) {
    static LogRateLimit given_up(u"scripts the host did not confirm");
    if (given_up.Allow())
      VQ_LOG(kLogError, u"the browser host has not confirmed %zu scripts of %zu bytes: the oldest is given up",
             unconfirmed_scripts_.size(), unconfirmed_bytes_);
    ForgetScript(unconfirmed_scripts_.begin()->first, false);
  }
}

void WebViewManger::ForgetScript(uint64_t mark, bool confirmed) {
  const auto found = unconfirmed_scripts_.find(mark);
  if (found == unconfirmed_scripts_.end())
    return;
  if (confirmed && found->second.loss)
    found->second.loss->Disarm();
  unconfirmed_bytes_ -= found->second.message.GetLength();
  unconfirmed_scripts_.erase(found);
}

void WebViewManger::OnIpcError(uint32_t error) {
  if (!IsPipeOpen())
    return;
  const RefPtr<WebViewManger> keep(this);
  std::map<uint64_t, PageScript> unconfirmed;
  unconfirmed.swap(unconfirmed_scripts_);
  unconfirmed_bytes_ = 0;
  // Back to their views first: the reconnect that follows has them wait for
  // their pages there, with what is sent meanwhile; past the budget they go
  // with the views' own. Each keeps its loss.
  for (auto& [mark, script] : unconfirmed) {
    uint32_t id = 0;
    if (!Ipc::IpcReadUInt32(Ipc::ParseIpcMessage(script.message).arguments, &id))
      continue;
    const auto found = views_.find(id);
    if (found == views_.end())
      continue;  // closed meanwhile: its page is gone
    // A copy of a script shares its buffer and its loss.
    const auto hold = [script = script](WebView* v) { v->HoldScript(script); };
    if (!found->second->RepostToViewThread(hold))
      hold(found->second.Get());
  }
  IpcMessageDispatcher::OnIpcError(error);
}

void WebViewManger::DropHeldScripts() {
  for (const RefPtr<WebView>& view : SnapshotViews()) {
    const auto drop = [](WebView* v) { v->DropHeldScripts(u"the browser host is lost"); };
    if (!view->RepostToViewThread(drop))
      drop(view.Get());
  }
}

}  // namespace Webarbor
