#include "pagehost/page_server.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/log_rate_limit.h"
#include "common/log_writer.h"
#include "pagehost/engine_lookup.h"
#include "pagehost/host_folders.h"
#include "pagehost/host_loop_pump.h"
#include "pagehost/host_switches.h"
#include "pagehost/web_browser.h"
#include "pageipc/ipc_catalogue.h"
#include "platform/text/utf.h"
#include "platform/window/message_queue.h"
#include "yybase/threading/task_awaiter.h"

namespace Webarbor {

namespace {

using YY::Base::Memory::MakeRefPtr;
using YY::Base::Memory::RefPtr;
using YY::Base::Memory::WeakPtr;
using YY::Base::Threading::Task;
using YY::Base::Threading::TaskRunner;
using namespace pagehost::ipc;

constexpr int64_t kHundredNanosecondsPerMs = 10'000;
constexpr int32_t kDefaultClientWaitMs = 1000;
// A failed accept is tried again after this long, so a lasting failure
// (no descriptors left) does not spin.
constexpr int64_t kAcceptRetryMs = 100;
// Cookie reads the engine has not answered yet; the oldest go first.
constexpr size_t kPendingCookieQueryLimit = 256;
constexpr uint32_t kErrorModNotFound = 126;
constexpr uint32_t kErrorProcNotFound = 127;

WeakPtr<TaskRunner>& MainRunnerSlot() {
  static WeakPtr<TaskRunner> runner;
  return runner;
}

// The part of the shared name after its last backslash.
std::u16string ClientName(const std::u16string& shared_name) {
  const size_t slash = shared_name.rfind(u'\\');
  return slash == std::u16string::npos ? shared_name : shared_name.substr(slash + 1);
}

// A decimal number, 0 when the text holds none.
double ReadDecimal(const std::u16string& text) {
  const std::string utf8 = vq::text::to_utf8(text);
  return std::strtod(utf8.c_str(), nullptr);
}

}  // namespace

void SetMainTaskRunner(const RefPtr<TaskRunner>& runner) { MainRunnerSlot() = WeakPtr<TaskRunner>(runner); }

RefPtr<TaskRunner> LockMainTaskRunner() { return MainRunnerSlot().Lock(); }

WebViewServerInstanceManger::WebViewServerInstanceManger(std::u16string shared_name,
                                                         CChromeApp::Environment app_environment)
    : shared_name_(std::move(shared_name)), app_(this, std::move(app_environment)) {}

WebViewServerInstanceManger::~WebViewServerInstanceManger() = default;

int32_t WebViewServerInstanceManger::Run() {
  const RefPtr<TaskRunner> runner = LockMainTaskRunner();
  if (!runner)
    return YY::Base::E_UNEXPECTED;
  uint32_t pipe_error = 0;
  listening_ = YY::Base::IO::AsyncPipe::Create(shared_name_, &pipe_error);
  if (!listening_.IsValid()) {
    VQ_LOG(kLogError, u"the pipe of %s cannot be served: error %u", shared_name_, pipe_error);
    return YY::Base::HRESULT_FROM_WIN32(pipe_error);
  }
  WeakPtr<TaskRunner> weak_runner(runner);
  listening_.SetRefusedPeerHandler([weak_runner] {
    TaskRunner::PostTaskFromOtherThread(weak_runner.Lock(), [] {
      static LogRateLimit turned_away(u"clients of another user");
      if (turned_away.Allow())
        VQ_LOG(kLogWarn, u"a client of another user was turned away");
    });
  });

  const vq::platform::Module engine = LoadEngineLibrary(u"chrome.dll");
  if (!engine.loaded()) {
    VQ_LOG(kLogError, u"the engine cannot be loaded: %hs", engine.error());
    return YY::Base::HRESULT_FROM_WIN32(kErrorModNotFound);
  }
  const HostSwitches& switches = HostSwitches::Get();
  const std::u16string cache_path = switches.GetValue(u"cache_path");
  app_.SetCachePath(!cache_path.empty() ? cache_path : ClientCacheFolder(ClientName(shared_name_), true));
  app_.SetDisableGpu(switches.GetInt(u"disable_gpu", 0, 0) != 0);
  const auto shell = reinterpret_cast<ChromeShellFunction>(engine.symbol(kChromeShellExport));
  if (!shell) {
    VQ_LOG(kLogError, u"the engine has no %hs", kChromeShellExport);
    return YY::Base::HRESULT_FROM_WIN32(kErrorProcNotFound);
  }
  int32_t period = switches.GetInt(u"ClientWaitTimeout", 0, kDefaultClientWaitMs);
  if (period < 1)
    period = kDefaultClientWaitMs;
  end_watch_ = std::make_unique<pagehost::HostEndWatch>(std::chrono::milliseconds(period) + kWayOutBudget,
                                                        kWayOutBudget, host_end_for_testing_);
  StartClientCheck(runner, period);
  if (const std::u16string forced = switches.GetValue(u"force-device-scale-factor"); !forced.empty()) {
    const double factor = ReadDecimal(forced);
    forced_scale_factor_ = static_cast<float>(factor > 1.0 ? factor : 1.0);
  } else {
    ReadTextScale();
  }

  MessageLoopPump pump([this](int32_t exit_code) { end_watch_->LoopEnded(exit_code); });
  const int32_t result = shell(nullptr, &app_, &pump);

  // The engine has ended and closed its browsers; what is left goes now.
  if (client_check_)
    client_check_->Cancel();
  if (retry_)
    retry_->Cancel();
  listening_ = YY::Base::IO::AsyncPipe();
  if (text_scale_watcher_)
    text_scale_watcher_->RemoveHandler(text_scale_token_);
  for (auto clients = std::move(clients_); !clients.empty(); clients.pop_back())
    clients.back()->ClearViews();
  return result;
}

void WebViewServerInstanceManger::StartClientCheck(const RefPtr<TaskRunner>& runner, int32_t period) {
  WeakPtr<WebViewServerInstanceManger> weak(this);
  client_check_ = runner->CreateTimer(period * kHundredNanosecondsPerMs, [weak] {
    const RefPtr<WebViewServerInstanceManger> self = weak.Lock();
    if (self && !self->clients_.empty())
      return true;
    VQ_LOG(kLogTrace, u"no client is left: the page server ends");
    vq::win::post_quit_message(0);
    return false;
  });
}

void WebViewServerInstanceManger::ReadTextScale() {
  text_scale_watcher_ = Utility::TextScaleManger::ForCurrentThread();
  WeakPtr<WebViewServerInstanceManger> weak(this);
  text_scale_token_ = text_scale_watcher_->AddHandler([weak](double factor) {
    if (const auto self = weak.Lock())
      self->OnTextScaleFactorChanged(factor);
  });
  text_scale_factor_ = text_scale_watcher_->GetTextScaleFactor();
}

int32_t WebViewServerInstanceManger::OnContextReady(void*) {
  WaitClient(WeakPtr<WebViewServerInstanceManger>(this));
  return 0;
}

Task<void> WebViewServerInstanceManger::WaitClient(WeakPtr<WebViewServerInstanceManger> weak) {
  RefPtr<YY::Base::Threading::IoAsyncOperation<long>> connect = StartConnect(weak);
  if (!connect)
    co_return;
  // A listener that goes away cancels the connect, which ends this without
  // resuming it.
  const long result = co_await connect;
  if (const auto self = weak.Lock())
    self->OnConnected(result);
}

RefPtr<YY::Base::Threading::IoAsyncOperation<long>> WebViewServerInstanceManger::StartConnect(
    const WeakPtr<WebViewServerInstanceManger>& weak) {
  const RefPtr<WebViewServerInstanceManger> self = weak.Lock();
  if (!self || !self->listening_.IsValid())
    return nullptr;
  return self->listening_.ConnectAsync();
}

void WebViewServerInstanceManger::OnConnected(long result) {
  vq::platform::UniqueFd connection = listening_.TakeConnection();
  if ((result != 0 && result != static_cast<long>(YY::Base::ERROR_PIPE_CONNECTED)) || !connection.valid()) {
    static LogRateLimit failed_accepts(u"failed accepts");
    if (failed_accepts.Allow())
      VQ_LOG(kLogError, u"accepting a client failed with error %ld; listening goes on", result);
    RetryWaitClient();
    return;
  }
  // The next client may connect while this one is served.
  listening_ = listening_.NextInstance();
  if (const RefPtr<TaskRunner> runner = LockMainTaskRunner()) {
    WeakPtr<WebViewServerInstanceManger> weak(this);
    runner->PostTask([weak] { WaitClient(weak); });
  }
  if (clients_.size() >= kMaxClients) {
    static LogRateLimit refused_clients(u"refused clients");
    if (refused_clients.Allow())
      VQ_LOG(kLogWarn, u"a client is refused: %zu clients are connected already", clients_.size());
    return;  // the connection closes here
  }
  auto client = MakeRefPtr<WebViewServerInstance>(WeakPtr<WebViewServerInstanceManger>(this));
  const int fd = connection.get();
  if (!client->SetPipe(std::move(connection))) {
    VQ_LOG(kLogError, u"a client's connection cannot be used");
    return;
  }
  clients_.push_back(client);
  if (end_watch_)
    end_watch_->ClientConnected(client.Get(), fd);
  PostInitReady(client.Get());
  client->StartIpcLoop();
}

void WebViewServerInstanceManger::RetryWaitClient() {
  const RefPtr<TaskRunner> runner = LockMainTaskRunner();
  if (!runner)
    return;
  WeakPtr<WebViewServerInstanceManger> weak(this);
  retry_ = runner->CreateTimer(kAcceptRetryMs * kHundredNanosecondsPerMs, [weak] {
    WaitClient(weak);
    return false;
  });
}

void WebViewServerInstanceManger::PostInitReady(WebViewServerInstance* client) {
  std::optional<uint32_t> forced;
  if (forced_scale_factor_) {
    uint32_t bits = 0;
    static_assert(sizeof(bits) == sizeof(*forced_scale_factor_));
    std::memcpy(&bits, &*forced_scale_factor_, sizeof(bits));
    forced = bits;
  }
  client->PostIpcMessage(IPC_WebViewServerInstance_OnInitReady::Encode(forced, text_scale_factor_));
}

void WebViewServerInstanceManger::OnClientClosed(WebViewServerInstance* client) {
  const auto found =
      std::find_if(clients_.begin(), clients_.end(), [client](const auto& held) { return held.Get() == client; });
  if (found == clients_.end())
    return;
  const RefPtr<WebViewServerInstance> gone = *found;
  *found = std::move(clients_.back());
  clients_.pop_back();
  if (end_watch_)
    end_watch_->ClientClosed(client);
  gone->ClearViews();
}

void WebViewServerInstanceManger::OnViewsRemoved(uint32_t count) {
  live_views_ = live_views_ > count ? live_views_ - count : 0;
  if (live_views_ != 0 || placeholder_)
    return;
  // Keeps the engine's process alive and warm for the next view.
  app_.CreateBrowser(0, kPlaceholderUrl, nullptr, CWebBrowser::kFlagTransparent, &placeholder_);
}

void WebViewServerInstanceManger::OnTextScaleFactorChanged(double factor) {
  if (factor == text_scale_factor_)
    return;
  text_scale_factor_ = factor;
  for (const auto& client : std::vector(clients_))
    client->PostTextScaleFactor(factor);
}

bool WebViewServerInstanceManger::HandleProcessRequest(WebViewServerInstance* client, std::string_view name,
                                                       const Ipc::IpcItemCursor& arguments, HRESULT* status) {
  pagehost::EngineCommands commands(app_.GetHostObject(), 256);
  std::optional<pagehost::CookieQuery> query;
  if (!pagehost::RunPipeProcessRequest(commands, name, arguments, status, &query))
    return false;
  if (query) {
    if (cookie_queries_.size() == kPendingCookieQueryLimit)
      cookie_queries_.pop_front();
    cookie_queries_.push_back({std::move(*query), WeakPtr<WebViewServerInstance>(client)});
  }
  return true;
}

void WebViewServerInstanceManger::OnGetCookieResult(const std::u16string& url, const std::u16string& cookies) {
  AnswerCookieQuery(kEngineGetCookieResult, url, cookies);
}

void WebViewServerInstanceManger::OnGetCookieExResult(const std::u16string& url, const std::u16string& cookies) {
  AnswerCookieQuery(kEngineGetCookieExResult, url, cookies);
}

void WebViewServerInstanceManger::AnswerCookieQuery(int32_t event, const std::u16string& url,
                                                    const std::u16string& cookies) {
  const auto asked = std::find_if(cookie_queries_.begin(), cookie_queries_.end(), [&](const auto& pending) {
    return pending.query.event == event && pending.query.url == url;
  });
  if (asked == cookie_queries_.end()) {
    VQ_LOG(kLogWarn, u"a cookie answer (event %d) nobody asked for was dropped", event);
    return;
  }
  const RefPtr<WebViewServerInstance> client = asked->client.Lock();
  cookie_queries_.erase(asked);
  if (client)
    client->PostCookieResult(event, url, cookies);
}

// Key and drop messages of a browser window go to the view that owns it.
int64_t WebViewServerInstanceManger::OnBrowserKeyMessage(uint64_t window, uint32_t message, uint64_t wparam,
                                                         int64_t lparam) {
  return DeliverKeyMessage(FindViewByWindow(window), message, wparam, lparam);
}

int64_t WebViewServerInstanceManger::OnBrowserDropFiles(uint64_t window, uint32_t, uint64_t wparam, int64_t) {
  return DeliverDroppedFiles(FindViewByWindow(window), wparam);
}

size_t WebViewServerInstanceManger::HeldBytes() const {
  size_t held = 0;
  for (const auto& client : clients_)
    held += client->HeldBytes();
  return held;
}

CRenderView* WebViewServerInstanceManger::FindViewByWindow(uint64_t window) const {
  for (const auto& client : clients_) {
    if (CRenderView* view = client->FindViewByWindow(window))
      return view;
  }
  return nullptr;
}

}  // namespace Webarbor
