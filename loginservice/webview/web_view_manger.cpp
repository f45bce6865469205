#include "loginservice/webview/web_view_manger.h"

#include <string>

#include "loginservice/webview/cookie_query.h"
#include "loginservice/webview/web_view.h"
#include "makerbase/hardening.h"
#include "makerbase/image_version.h"
#include "pageipc/ipc_catalogue.h"
#include "platform/folders/folders.h"
#include "platform/ipc/pipe_listener.h"
#include "platform/ipc/user_socket.h"
#include "platform/process/process_finder.h"
#include "platform/process/session_id.h"
#include "platform/random/random_bytes.h"
#include "platform/text/guid_text.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"
#include "yybase/io/io_errors.h"

namespace Webarbor {

using YY::Base::E_INVALIDARG;
using YY::Base::E_OUTOFMEMORY;
using YY::Base::E_PENDING;
using YY::Base::E_UNEXPECTED;
using YY::Base::HRESULT_FROM_WIN32;
using YY::Base::S_OK;
using YY::Base::Memory::RefPtr;
using YY::Base::Memory::WeakPtr;
using YY::Base::Threading::SequencedTaskRunner;
using YY::Base::Threading::TaskEntry;
using YY::Base::Threading::TaskRunner;

namespace {

constexpr int64_t k100nsPerMs = 10'000;
constexpr int64_t kRetryInterval = 100 * k100nsPerMs;
constexpr int64_t kBudgetInterval = 60'000 * k100nsPerMs;
// A host that cannot start (no display server, a broken install) fails the
// same way at once: each failed start in a row doubles the wait before the
// next, from twice the poll up to the budget's interval, so a host that never
// comes is started a handful of times and then about once a minute, and only
// while something asks for it.
constexpr int64_t kMaxStartBackoff = kBudgetInterval;

int64_t StartBackoff(uint32_t failed_starts) {
  const uint32_t doublings = failed_starts < 20 ? failed_starts : 20;
  const int64_t wait = kRetryInterval << doublings;
  return wait < kMaxStartBackoff ? wait : kMaxStartBackoff;
}

std::string Utf8(const std::u16string& text) { return vq::text::to_utf8(text); }

// The anonymous client's name: the session and a new GUID in its usual
// grouping, upper-case.
bool MakeAnonymousName(uint32_t session_id, std::u16string* name) {
  vq::text::GuidBytes g;
  if (!vq::platform::fill_random_bytes(g).ok())
    return false;
  vq::text::stamp_guid_version(g, 4);
  *name = vq::text::from_utf8(std::to_string(session_id) + ".WebarborClientAnonymous." + vq::text::guid_text(g));
  return true;
}

// The executable's file name without an extension.
std::u16string ProgramStem() {
  std::string path = vq::platform::program_path();
  if (path.size() >= 512)
    return {};
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
    name.resize(dot);
  return vq::text::from_utf8(name);
}

std::u16string_view FileNameOf(std::u16string_view path) {
  const size_t slash = path.find_last_of(u'/');
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

bool IsArmed(const RefPtr<TaskEntry>& timer) { return timer && timer->GetErrorCode() == E_PENDING; }

}  // namespace

uint64_t ReadHostVersion(const std::u16string& path) {
  VS_FIXEDFILEINFO info{};
  if (!GetImageFixedFileInfo(path, &info))
    return 0;
  return (uint64_t{info.dwFileVersionMS} << 32) | info.dwFileVersionLS;
}

std::u16string MakeSharedName(uint32_t session_id, std::u16string_view client_name) {
  return vq::text::wformat(u"%u.WebarborClient.%s", session_id, std::u16string(client_name));
}

std::vector<std::string> BuildHostArguments(const WebViewMangerOptions& options, std::u16string_view shared_name,
                                            bool per_monitor_dpi_aware) {
  std::vector<std::string> arguments;
  arguments.push_back("-WebViewMangerSharedName=" + vq::text::to_utf8(shared_name));
  arguments.push_back("--ClientWaitTimeout=" + std::to_string(uint64_t{options.client_wait} * 1000));
  if (!options.local_web_path.empty())
    arguments.push_back("--local_web_path=" + Utf8(options.local_web_path));
  if (options.has_forced_scale)
    arguments.push_back("--force-device-scale-factor=" + std::to_string(options.forced_scale));
  if (options.disable_gpu)
    arguments.push_back("--disable_gpu=1");
  if (!options.user_data_folder.empty())
    arguments.push_back("--cache_path=" + Utf8(options.user_data_folder));
  if (!options.engine_path.empty())
    arguments.push_back("--core_path=" + Utf8(options.engine_path));
  else if (vq::text::equals_ignore_ascii_case(FileNameOf(options.host_path), u"Webarbor64"))
    arguments.push_back("--core_type=eb");
  if (per_monitor_dpi_aware)
    arguments.push_back("--enable-features=PreMonitorDpiAware");
  return arguments;
}

WebViewManger::WebViewManger() : IpcMessageDispatcher([this](uint32_t error) { OnConnectionLost(error); }) {}

WebViewManger::~WebViewManger() {
  for (RefPtr<TaskEntry>* timer : {&retry_timer_, &budget_timer_, &connect_timer_, &host_wait_, &start_backoff_})
    CancelTimer(*timer);
  if (launch_worker_)
    (void)launch_worker_->Stop();
}

bool WebViewManger::OnManagerThread() const {
  const RefPtr<TaskRunner> runner = manager_runner_.Lock();
  return runner && runner == TaskRunner::GetCurrent();
}

void WebViewManger::CancelTimer(RefPtr<TaskEntry>& timer) {
  if (timer)
    timer->Cancel();
  timer.Reset();
}

HRESULT WebViewManger::Initialize(std::unique_ptr<WebViewMangerOptions> options) {
  if (initialized_)
    return kAlreadyInitialized;
  if (!options)
    return E_INVALIDARG;
  if (options->host_version < kMinimumHostVersion)
    return kNoInterface;
  const RefPtr<TaskRunner> runner = TaskRunner::GetCurrent();
  if (!runner)
    return E_UNEXPECTED;
  manager_runner_ = WeakPtr<TaskRunner>(runner);
  options_ = std::move(options);
  if (!options_->launcher)
    options_->launcher = [](const vq::platform::SpawnOptions& spawn) { return vq::platform::spawn_detached(spawn); };

  const uint32_t session_id = vq::platform::current_session_id();
  const std::u16string product = GetHardeningEnvironment(u"ProductType", u"Wardline");
  std::u16string folder_name;
  if (!options_->client_name.empty()) {
    shared_name_ = MakeSharedName(session_id, options_->client_name);
    folder_name = options_->client_name;
  } else {
    if (!MakeAnonymousName(session_id, &shared_name_))
      return E_UNEXPECTED;
    folder_name = ProgramStem();
    if (folder_name.empty())
      return E_UNEXPECTED;
  }
  if (options_->user_data_folder.empty()) {
    const std::string data = vq::platform::xdg_data_home();
    if (data.empty())
      return HRESULT_FROM_WIN32(YY::Base::ERROR_FILE_NOT_FOUND);
    options_->user_data_folder = vq::text::from_utf8(data) + u"/" + product + u"/" + folder_name + u"/User Data";
  }
  const std::string user_data = Utf8(options_->user_data_folder);
  if (!vq::platform::create_folders(user_data, 0700) || !vq::platform::is_folder(user_data))
    return E_UNEXPECTED;

  // The lock goes with the holder, however it ends: the abandoned case.
  instance_lock_ = vq::platform::NamedLock::try_acquire(shared_name_);
  instance_owner_ = instance_lock_.held();
  initialized_ = true;
  // One DPI for every monitor here.
  per_monitor_dpi_aware_ = false;
  Connect();
  return S_OK;
}

void WebViewManger::Connect() {
  if (!initialized_) {
    OnHostFailure(kNotReady);
    return;
  }
  if (IsPipeOpen())
    return;
  const RefPtr<TaskRunner> runner = manager_runner_.Lock();
  if (!runner) {
    OnHostFailure(E_UNEXPECTED);
    return;
  }
  if (runner != TaskRunner::GetCurrent()) {
    (void)runner->PostTask([weak = WeakPtr<WebViewManger>(this)] {
      if (const RefPtr<WebViewManger> self = weak.Lock())
        self->Connect();
    });
    return;
  }
  // Lost to hosts that could not start: the next start waits its turn, and
  // the manager stays lost meanwhile, so its views' senders hear at once.
  if (host_lost_ && start_waits_)
    return;
  host_lost_ = false;
  if (!instance_owner_) {
    instance_lock_ = vq::platform::NamedLock::try_acquire(shared_name_);
    instance_owner_ = instance_lock_.held();
  }
  if (!IsArmed(budget_timer_)) {
    budget_timer_ = runner->CreateTimer(kBudgetInterval, [weak = WeakPtr<WebViewManger>(this)] {
      const RefPtr<WebViewManger> self = weak.Lock();
      if (self)
        self->reconnect_count_ = 0;
      return static_cast<bool>(self);
    });
  }

  // While a start of ours is being told, its host is not polled for: the
  // connection it takes is then judged knowing its process, and never as
  // that of a host which ended before it accepted.
  const bool start_untold = host_held_ && host_pid_ == 0;
  switch (start_untold ? PeerCheck::NotThere : OpenPipe()) {
    case PeerCheck::Accepted:
      CancelTimer(retry_timer_);
      host_accepted_ = true;
      host_served_ = false;
      StartIpcLoop();
      return;
    case PeerCheck::Refused:
      CancelTimer(retry_timer_);
      FailPendingRequests(kInvalidImageHash);
      OnHostFailure(kInvalidImageHash);
      return;
    case PeerCheck::NotThere: break;
  }
  if (instance_owner_)
    Launch();
  else if (!IsArmed(connect_timer_) && options_->connect_timeout != 0)
    StartConnectTimer(false);
  if (!IsArmed(retry_timer_)) {
    retry_timer_ = runner->CreateTimer(kRetryInterval, [weak = WeakPtr<WebViewManger>(this)] {
      const RefPtr<WebViewManger> self = weak.Lock();
      if (!self || self->IsPipeOpen() || !self->initialized_)
        return false;
      self->Connect();
      return self->initialized_ && !self->IsPipeOpen();
    });
  }
}

WebViewManger::PeerCheck WebViewManger::OpenPipe() {
  const std::string path = vq::platform::pipe_socket_path(shared_name_);
  if (path.empty())
    return PeerCheck::NotThere;
  // Nothing there yet ("absent", "refused") is the common case while the
  // host starts; no wait for a full backlog either, the next poll comes soon.
  vq::platform::Connection connection =
      vq::platform::connect_user_socket(path, vq::platform::deadline_after(std::chrono::milliseconds(0)));
  if (connection.status != vq::platform::ConnectStatus::connected)
    return PeerCheck::NotThere;
  const int32_t peer = vq::platform::peer_process_id(connection.fd.get());
  if (peer <= 0)
    return PeerCheck::Refused;
  // The host we started is known by its process: one that ended as the
  // connection reached it shows no program any more, and its end is the lost
  // connection's to tell.
  if (peer != host_pid_ || !host_process_.valid()) {
    const std::string image = vq::platform::process_image_path(peer);
    if (image.empty())
      return PeerCheck::NotThere;  // the peer went meanwhile: as if nothing listened
    // The resolved program of the peer, exactly: another program that took
    // the name is no host of ours.
    if (!vq::platform::is_same_path(image, Utf8(options_->host_path)))
      return PeerCheck::Refused;
  }
  if (!SetPipe(std::move(connection.fd)))
    return PeerCheck::NotThere;
  return PeerCheck::Accepted;
}

void WebViewManger::Launch() {
  if (host_held_ || start_waits_)
    return;
  std::vector<std::string> arguments = BuildHostArguments(*options_, shared_name_, per_monitor_dpi_aware_);
  if (!launch_worker_)
    launch_worker_ = SequencedTaskRunner::Create(YY::Base::Strings::StringW(u"WebViewManger异步"));
  if (!launch_worker_) {
    OnHostFailure(E_OUTOFMEMORY);
    return;
  }
  DropHostProcess();
  host_held_ = true;
  vq::platform::SpawnOptions spawn;
  spawn.program = Utf8(options_->host_path);
  spawn.arguments = std::move(arguments);
  (void)launch_worker_->PostTask(
      [weak = WeakPtr<WebViewManger>(this), runner = manager_runner_, spawn = std::move(spawn),
       launcher = options_->launcher]() { StartHostProcess(weak, runner, spawn, launcher); });
}

void WebViewManger::StartHostProcess(
    const WeakPtr<WebViewManger>& weak, const WeakPtr<TaskRunner>& manager_runner,
    const vq::platform::SpawnOptions& spawn,
    const std::function<vq::platform::SpawnResult(const vq::platform::SpawnOptions&)>& launcher) {
  const vq::platform::SpawnResult started = launcher(spawn);
  const HRESULT failure =
      started.pid > 0 ? S_OK : HRESULT_FROM_WIN32(YY::Base::IO::Win32ErrorFromErrno(started.error, false));
  const int32_t pid = started.pid;
  auto report = [weak, pid, failure] {
    const RefPtr<WebViewManger> self = weak.Lock();
    if (!self) {
      // Nobody will talk to it.
      if (pid > 0)
        (void)vq::platform::ProcessHandle::open(pid).kill();
      return;
    }
    if (pid > 0) {
      self->OnHostProcessStarted(pid);
    } else {
      self->host_held_ = false;
      self->OnHostStartFailed(failure);
    }
  };
  // Posted without holding the manager's runner: its thread may be ending.
  if (TaskRunner::PostTaskFromOtherThread(manager_runner, YY::Base::Memory::MakeRefPtr<TaskEntry>(report)) < 0 &&
      pid > 0)
    (void)vq::platform::ProcessHandle::open(pid).kill();
}

void WebViewManger::OnHostProcessStarted(int32_t pid) {
  vq::platform::ProcessHandle process = vq::platform::ProcessHandle::open(pid);
  DropHostProcess();
  if (!process.valid()) {
    OnHostStartFailed(kHostEndedUnconnected);  // it ended already
    return;
  }
  host_process_ = std::move(process);
  host_pid_ = pid;
  host_held_ = true;
  host_accepted_ = false;
  CancelTimer(connect_timer_);
  if (!IsPipeOpen() && options_->connect_timeout != 0)
    StartConnectTimer(true);
  const RefPtr<TaskRunner> runner = manager_runner_.Lock();
  if (!runner)
    return;
  host_wait_ =
      runner->CreateWait(host_process_.handle(), INT64_MAX, [weak = WeakPtr<WebViewManger>(this), pid](uint32_t) {
        const RefPtr<WebViewManger> self = weak.Lock();
        if (self && self->host_pid_ == pid) {
          self->host_wait_.Reset();
          self->DropHostProcess();
          // One that served a connection is the lost connection's business.
          if (!self->host_accepted_)
            self->OnHostStartFailed(kHostEndedUnconnected);
        }
        return false;
      });
}

void WebViewManger::StartConnectTimer(bool launched_host) {
  const RefPtr<TaskRunner> runner = manager_runner_.Lock();
  if (!runner)
    return;
  const int64_t interval = int64_t{options_->connect_timeout} * 1000 * k100nsPerMs;
  // Making a timer runs those that are due, the poll among them, which may
  // already have connected to this host and lost it: the timer then belongs
  // to a start that is over, and does nothing.
  const int32_t host = launched_host ? host_pid_ : 0;
  connect_timer_ = runner->CreateTimer(interval, [weak = WeakPtr<WebViewManger>(this), launched_host, host] {
    const RefPtr<WebViewManger> self = weak.Lock();
    if (!self || (launched_host && self->host_pid_ != host))
      return false;
    if (launched_host) {
      // A host that never accepts is killed, a failed start; the next poll
      // starts another. (Linux cannot choose its exit code: it ends by
      // SIGKILL.)
      if (self->host_process_.valid())
        (void)self->host_process_.kill();
      self->DropHostProcess();
      self->OnHostStartFailed(HRESULT_FROM_WIN32(YY::Base::ERROR_TIMEOUT));
    } else if (!self->IsPipeOpen() && self->error_callback) {
      // Someone else's host has not come: say so, and keep polling.
      self->error_callback(HRESULT_FROM_WIN32(YY::Base::ERROR_TIMEOUT));
    }
    return false;
  });
}

void WebViewManger::DropHostProcess() {
  CancelTimer(host_wait_);
  host_process_ = vq::platform::ProcessHandle();
  host_pid_ = 0;
  host_held_ = false;
}

void WebViewManger::OnHostStartFailed(HRESULT hr) {
  if (!initialized_ || IsPipeOpen())
    return;  // taken down meanwhile, or a host serves us after all
  NoteFailedStart();
  if (WithinBudget()) {
    ++reconnect_count_;
    return;  // the retry timer starts the next once its wait is over
  }
  LoseHost(hr);
}

void WebViewManger::NoteFailedStart() {
  ++failed_starts_;
  // Set before the timer is made: making it runs the timers that are due,
  // the poll that launches among them.
  start_waits_ = true;
  CancelTimer(start_backoff_);
  if (const RefPtr<TaskRunner> runner = manager_runner_.Lock()) {
    start_backoff_ = runner->CreateTimer(StartBackoff(failed_starts_), [weak = WeakPtr<WebViewManger>(this)] {
      if (const RefPtr<WebViewManger> self = weak.Lock())
        self->start_waits_ = false;
      return false;
    });
  }
  if (!start_backoff_)
    start_waits_ = false;
}

// Failed starts count as lost connections, so that without a display server,
// where every start fails, the service comes to answer as for a page that is
// not ready; once a whole budget of starts has failed in a row, each further
// one is past it.
bool WebViewManger::WithinBudget() const {
  return reconnect_count_ < options_->reconnect_limit && failed_starts_ <= options_->reconnect_limit;
}

void WebViewManger::LoseHost(HRESULT hr) {
  host_lost_ = true;
  CancelTimer(retry_timer_);
  CancelTimer(connect_timer_);
  // What waited for the host goes (its scripts' senders hear of it), and the
  // views wait to be made again in whichever host comes next, their scripts
  // held until their pages have loaded there.
  FailPendingRequests(hr);
  DropHeldScripts();
  DetachViewsForReconnect();
  for (const RefPtr<WebView>& view : SnapshotViews())
    SendViewCreation(view.Get(), false);
  if (error_callback)
    error_callback(hr);
}

void WebViewManger::OnConnectionLost(uint32_t error) {
  CancelTimer(connect_timer_);
  CancelTimer(retry_timer_);
  DropHostProcess();
  CancelCookieQueries();
  // A host that accepts and ends before it has made a view (one without a
  // display server) has not started either.
  if (!host_served_)
    NoteFailedStart();
  if (WithinBudget()) {
    ++reconnect_count_;
    Reconnect();
    return;
  }
  LoseHost(static_cast<int32_t>(error) > 0 ? HRESULT_FROM_WIN32(error) : static_cast<HRESULT>(error));
}

// Delegates called along a walk over the views may close views.
std::vector<RefPtr<WebView>> WebViewManger::SnapshotViews() const {
  std::vector<RefPtr<WebView>> views;
  views.reserve(views_.size());
  for (const auto& [id, view] : views_)
    views.push_back(view);
  return views;
}

void WebViewManger::Reconnect() {
  Connect();
  DetachViewsForReconnect();
  for (const RefPtr<WebView>& view : SnapshotViews())
    SendViewCreation(view.Get());
}

void WebViewManger::OnHostFailure(HRESULT hr) {
  for (const RefPtr<WebView>& view : SnapshotViews()) {
    if (!view->RepostToViewThread([](WebView* v) { v->Detach(); }))
      view->Detach();
  }
  if (error_callback)
    error_callback(hr);
}

HRESULT WebViewManger::SendIpcMessage(Ipc::IpcMessage message) {
  const RefPtr<TaskRunner> runner = manager_runner_.Lock();
  if (!runner)
    return E_UNEXPECTED;
  if (runner == TaskRunner::GetCurrent())
    return PostIpcMessage(std::move(message));
  const HRESULT posted = runner->PostTask([weak = WeakPtr<WebViewManger>(this), message = std::move(message)] {
    if (const RefPtr<WebViewManger> self = weak.Lock())
      (void)self->PostIpcMessage(message);
  });
  return posted < 0 ? E_UNEXPECTED : E_PENDING;
}

void WebViewManger::ApplyTextScale(double factor) {
  if (factor == text_scale_factor_)
    return;
  text_scale_factor_ = factor;
  for (const RefPtr<WebView>& view : SnapshotViews())
    view->SetTextScale(factor);
}

bool WebViewManger::OnIpcMessage(const Ipc::IpcReceivedMessage& message, HRESULT& result) {
  using pagehost::ipc::IPC_WebViewServerInstance_OnInitReady;
  using pagehost::ipc::IPC_WebViewServerInstance_OnTextScaleFactorChanged;
  if (message.name == IPC_WebViewServerInstance_OnInitReady::kName) {
    IPC_WebViewServerInstance_OnInitReady::Values values{};
    if (!IPC_WebViewServerInstance_OnInitReady::Decode(message.arguments, &values)) {
      result = E_INVALIDARG;
      return true;
    }
    if (const std::optional<uint32_t>& forced = std::get<0>(values)) {
      options_->forced_scale = std::bit_cast<float>(*forced);
      options_->has_forced_scale = true;
    } else {
      options_->has_forced_scale = false;
    }
    CancelTimer(connect_timer_);
    if (!options_->has_forced_scale)
      ApplyTextScale(std::get<1>(values));
    result = S_OK;
    return true;
  }
  if (message.name == IPC_WebViewServerInstance_OnTextScaleFactorChanged::kName) {
    IPC_WebViewServerInstance_OnTextScaleFactorChanged::Values values{};
    if (!IPC_WebViewServerInstance_OnTextScaleFactorChanged::Decode(message.arguments, &values)) {
      result = E_INVALIDARG;
      return true;
    }
    ApplyTextScale(std::get<0>(values));
    result = S_OK;
    return true;
  }
  if (message.name == pagehost::ipc::IPC_Process_GetCookieEx::kName) {
    OnCookieAnswer(message);
    result = S_OK;
    return true;
  }
  if (message.name.size() >= 13 && message.name.starts_with("IPC_ViewHost_")) {
    // The host has made a view: it has started.
    if (!host_served_) {
      host_served_ = true;
      failed_starts_ = 0;
      CancelTimer(start_backoff_);
      start_waits_ = false;
    }
    return OnViewHostMessage(message, result);
  }
  return false;
}

void WebViewManger::Uninitialize() {
  if (!initialized_)
    return;
  const RefPtr<TaskRunner> runner = manager_runner_.Lock();
  if (runner && runner != TaskRunner::GetCurrent()) {
    (void)runner->PostTask([weak = WeakPtr<WebViewManger>(this)] {
      if (const RefPtr<WebViewManger> self = weak.Lock())
        self->Uninitialize();
    });
    return;
  }
  if (launch_worker_)
    (void)launch_worker_->Stop();
  CancelCookieQueries();
  initialized_ = false;
  instance_lock_ = vq::platform::NamedLock();
  FailPendingRequests(YY::Base::E_FAIL);
  instance_owner_ = false;
  for (RefPtr<TaskEntry>* timer : {&retry_timer_, &budget_timer_, &connect_timer_, &start_backoff_})
    CancelTimer(*timer);
  start_waits_ = false;
  views_.clear();
  // Not terminated: the host ends by itself once no client is left.
  DropHostProcess();
  if (launch_worker_) {
    (void)launch_worker_->CloseAndWait(5'000 * k100nsPerMs);
    launch_worker_.Reset();
  }
}

}  // namespace Webarbor
