// WebViewServerInstanceManger: PageHost64's page-server mode. It serves page
// clients over one pipe (the user socket of the shared name,
// yybase/io/async_pipe.h), runs the engine in this process and hands the
// engine the main loop (HostLoopPump), creates a WebViewServerInstance per
// client, counts the live views of all clients, tells the clients the text
// scale factor, turns cookie and proxy requests into engine commands and
// ends the mode when no client is left.
//
// Run, in order: the first pipe instance (a second server of the name fails
// here), the engine library, the cache folder and GPU switch, the client
// check, the text scale (forced from the command line, else watched), then
// the engine, which returns when the main loop ends; its result is Run's.
// Clients are accepted once the engine's context is ready, one listening
// instance always waiting; an accept that fails is logged and listening goes
// on (a moment later, so a lasting failure does not spin). Clients of
// another user are turned away by the pipe and logged; past 255 clients at
// once the next is logged and its connection closed. A client that leaves
// its answers unread is dropped by its dispatcher like one that left.
//
// The client check runs every "ClientWaitTimeout" ms (1000 when absent or
// below 1): with no client left it ends the main loop with 0, so the engine
// shuts down in order and the process exits 0. The main thread may be held
// inside the engine, so the host's end is also bounded off it
// (HostEndWatch): once the last client is gone the process ends at most
// that period and kWayOutBudget later, and once the loop has ended at most
// kWayOutBudget later, whatever the engine is doing.
//
// Cookie reads are answered only to the client that asked (by engine event
// and address, in the order asked); an answer nobody asked for is dropped.
//
// Thread: everything on the main thread (its runner must be set with
// SetMainTaskRunner first); no locks. Reference-counted; callbacks hold weak
// references.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pagehost/chrome_app.h"
#include "pagehost/host_end_watch.h"
#include "pagehost/process_requests.h"
#include "pagehost/server_instance.h"
#include "pagehost/text_scale_manager.h"
#include "yybase/io/async_pipe.h"
#include "yybase/memory/ref_ptr.h"
#include "yybase/threading/task.h"
#include "yybase/threading/timer.h"

namespace Webarbor {

// The main thread's runner, for as long as page-server mode runs.
void SetMainTaskRunner(const YY::Base::Memory::RefPtr<YY::Base::Threading::TaskRunner>& runner);
YY::Base::Memory::RefPtr<YY::Base::Threading::TaskRunner> LockMainTaskRunner();

class WebViewServerInstanceManger final : public YY::Base::Memory::RefValue, public IBrowserProcessHandler {
 public:
  // The address of the placeholder browser made when the last view goes.
  static constexpr char16_t kPlaceholderUrl[] = u"brz://123";
  // Clients served at once: each holds a connection, its buffers and its
  // views, so a flood of connections must end somewhere (the pipe's limit
  // of instances).
  static constexpr size_t kMaxClients = 255;
  // What the engine's end (its pages closed, cookies written, its threads
  // joined) may take from the end of the loop: about 0.1 s on an idle
  // machine, seconds when its helper processes are starved.
  static constexpr std::chrono::milliseconds kWayOutBudget{5000};

  explicit WebViewServerInstanceManger(std::u16string shared_name,
                                       CChromeApp::Environment app_environment = CChromeApp::Environment{});
  ~WebViewServerInstanceManger() override;

  // The mode's exit code: E_UNEXPECTED without a main runner, the Win32 error
  // as an HRESULT when the pipe, the engine or its entry is missing, else
  // the engine's result.
  int32_t Run();

  // IBrowserProcessHandler.
  int32_t OnContextReady(void* context) override;
  int64_t OnBrowserKeyMessage(uint64_t window, uint32_t message, uint64_t wparam, int64_t lparam) override;
  int64_t OnBrowserDropFiles(uint64_t window, uint32_t message, uint64_t wparam, int64_t lparam) override;
  void OnGetCookieResult(const std::u16string& url, const std::u16string& cookies) override;
  void OnGetCookieExResult(const std::u16string& url, const std::u16string& cookies) override;

  void OnTextScaleFactorChanged(double factor);

  // Tests in this process: how the host's end watch ends it (see
  // HostEndWatch), set before Run; and the watch while Run runs.
  void SetHostEndForTesting(pagehost::HostEndWatch::EndFunction end) { host_end_for_testing_ = std::move(end); }
  const pagehost::HostEndWatch* HostEndWatchForTesting() const { return end_watch_.get(); }

  // For the client instances.
  CChromeApp& App() { return app_; }
  // A process request other than CreateView; false when it is not one the
  // server handles.
  bool HandleProcessRequest(WebViewServerInstance* client, std::string_view name, const Ipc::IpcItemCursor& arguments,
                            HRESULT* status);
  void OnViewCreated() { ++live_views_; }
  // `count` views of a client went; the placeholder browser is made when
  // none is left.
  void OnViewsRemoved(uint32_t count);
  void OnClientClosed(WebViewServerInstance* client);

  size_t ClientCount() const { return clients_.size(); }
  // The memory the clients' connections hold (IpcMessageDispatcher::HeldBytes).
  size_t HeldBytes() const;
  // The view whose browser window is `window`, among every client's.
  CRenderView* FindViewByWindow(uint64_t window) const;
  uint32_t LiveViewCount() const { return live_views_; }
  bool HasPlaceholder() const { return placeholder_ != nullptr; }

 private:
  struct PendingCookieQuery {
    pagehost::CookieQuery query;
    YY::Base::Memory::WeakPtr<WebViewServerInstance> client;
  };

  static YY::Base::Threading::Task<void> WaitClient(YY::Base::Memory::WeakPtr<WebViewServerInstanceManger> weak);
  // A connect on the listening instance; null when the server or its pipe
  // is gone.
  static YY::Base::Memory::RefPtr<YY::Base::Threading::IoAsyncOperation<long>> StartConnect(
      const YY::Base::Memory::WeakPtr<WebViewServerInstanceManger>& weak);
  void OnConnected(long result);
  void RetryWaitClient();
  // The client check's period, which also bounds the host's end.
  void StartClientCheck(const YY::Base::Memory::RefPtr<YY::Base::Threading::TaskRunner>& runner, int32_t period_ms);
  void ReadTextScale();
  void PostInitReady(WebViewServerInstance* client);
  void AnswerCookieQuery(int32_t event, const std::u16string& url, const std::u16string& cookies);

  const std::u16string shared_name_;
  CChromeApp app_;
  YY::Base::IO::AsyncPipe listening_;
  std::vector<YY::Base::Memory::RefPtr<WebViewServerInstance>> clients_;
  YY::Base::Memory::RefPtr<YY::Base::Threading::Timer> client_check_;
  YY::Base::Memory::RefPtr<YY::Base::Threading::Timer> retry_;
  YY::Base::Memory::RefPtr<Utility::TextScaleManger> text_scale_watcher_;
  Utility::TextScaleManger::Token text_scale_token_ = 0;
  uint32_t live_views_ = 0;
  CWebBrowser* placeholder_ = nullptr;
  double text_scale_factor_ = 1.0;
  std::optional<float> forced_scale_factor_;
  std::deque<PendingCookieQuery> cookie_queries_;
  pagehost::HostEndWatch::EndFunction host_end_for_testing_;
  std::unique_ptr<pagehost::HostEndWatch> end_watch_;
};

}  // namespace Webarbor
