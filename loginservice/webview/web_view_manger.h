// The account service's connection to the browser host PageHost64: one
// manager per process elects one client per login session and client name to
// start the host (the holder of the instance lock), connects to the host's
// page server, checks that the peer really is the configured host program,
// survives a bounded number of lost connections (re-creating every view under
// its old id, whose scripts the old host had not confirmed then run in its new
// page: a script the old host ran but had not confirmed when it died runs
// again, at least once rather than at most once) and reports a lost host
// through one error callback. A host that fails to start (the launch is
// refused; it ends, or is killed, before it accepts or before it has made a
// view) counts against the same budget, and each failed start in a row waits
// twice as long before the next, up to the budget's minute. Past the budget
// the host is lost: what waits for it is dropped, its senders told, and the
// views are made again in the next host something asks for. It holds the
// views (web_view.h) and the pending cookie queries (cookie_query.h).
//
// Threads: the manager's state belongs to the thread that called Initialize
// (the manager thread, which must have a thread task runner); Connect,
// Uninitialize and SendIpcMessage re-post themselves there. Only the host's
// start runs on the launch worker, the sequenced runner "WebViewManger异步",
// and its result comes back as a posted task. Posted tasks hold weak
// references: a task whose manager is gone does nothing.
//
// Results are HRESULTs; the host is started from an argument vector, never a
// command line, and waited on through a pidfd (it is nobody's child).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "loginservice/webview/page_script.h"
#include "pageipc/ipc_message_dispatcher.h"
#include "platform/ipc/named_lock.h"
#include "platform/privilege/spawn.h"
#include "platform/wait/process_handle.h"
#include "platform/window/win_types.h"
#include "yybase/threading/async_operation.h"
#include "yybase/threading/task_runner.h"
#include "yybase/threading/timer.h"
#include "yybase/threading/wait.h"

namespace Webarbor {

using YY::Base::HRESULT;

class WebView;
class WebViewDelegate;
struct CookieItem;
using CookieList = std::vector<CookieItem>;
using CookieOperation = YY::Base::Threading::AsyncOperation<CookieList>;
class PendingCookieQuery;

inline constexpr HRESULT kAlreadyInitialized = YY::Base::HRESULT_FROM_WIN32(YY::Base::ERROR_ALREADY_INITIALIZED);
inline constexpr HRESULT kNotReady = static_cast<HRESULT>(0x80070015);          // ERROR_NOT_READY
inline constexpr HRESULT kInvalidImageHash = static_cast<HRESULT>(0x80070241);  // ERROR_INVALID_IMAGE_HASH
inline constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070490);          // ERROR_NOT_FOUND
inline constexpr HRESULT kInvalidWindow = static_cast<HRESULT>(0x80070578);     // ERROR_INVALID_WINDOW_HANDLE
inline constexpr HRESULT kNoResources = static_cast<HRESULT>(0x800705AA);       // ERROR_NO_SYSTEM_RESOURCES
inline constexpr HRESULT kNotInitialized = static_cast<HRESULT>(0x800401F0);    // CO_E_NOTINITIALIZED
inline constexpr HRESULT kNoInterface = YY::Base::E_NOINTERFACE;
// A launched host that ended before it accepted a connection
// (ERROR_PIPE_NOT_CONNECTED).
inline constexpr HRESULT kHostEndedUnconnected = static_cast<HRESULT>(0x800700E9);

// A host version packed as the options keep it: (major << 16 | minor) in the
// high half, (build << 16 | revision) in the low half.
constexpr uint64_t PackHostVersion(uint16_t major, uint16_t minor, uint16_t build, uint16_t revision) {
  return (uint64_t{major} << 48) | (uint64_t{minor} << 32) | (uint64_t{build} << 16) | revision;
}
// The oldest host the manager speaks to, and the oldest that answers cookie
// queries.
inline constexpr uint64_t kMinimumHostVersion = PackHostVersion(11, 2, 1, 1040);
inline constexpr uint64_t kMinimumCookieHostVersion = PackHostVersion(11, 2, 1, 1051);
// The file version of a host program (its version note); 0 when it has none.
uint64_t ReadHostVersion(const std::u16string& path);

struct WebViewMangerOptions {
  std::u16string host_path;  // the full path of PageHost64
  // Starts the host; spawn_detached unless a test puts a recorder here.
  std::function<vq::platform::SpawnResult(const vq::platform::SpawnOptions&)> launcher;
  uint64_t host_version = 0;
  std::u16string client_name;       // empty: an anonymous client with a host of its own
  std::u16string user_data_folder;  // the engine's cache; Initialize fills in the default
  std::u16string local_web_path;
  std::u16string engine_path;
  uint32_t reconnect_limit = 5;   // per 60-second window
  uint32_t connect_timeout = 30;  // seconds a launched host has to accept
  uint32_t client_wait = 5;       // seconds, handed to the host in milliseconds
  float forced_scale = 0;
  bool has_forced_scale = false;  // also set when the host reports a scale of its own
  bool disable_gpu = false;
};

// "%u.WebarborClient.%s": the name the host's pipe and the instance lock
// share for a named client.
std::u16string MakeSharedName(uint32_t session_id, std::u16string_view client_name);
// The host's switches, one argument each, in their fixed order.
std::vector<std::string> BuildHostArguments(const WebViewMangerOptions& options, std::u16string_view shared_name,
                                            bool per_monitor_dpi_aware);

class WebViewManger : public Ipc::IpcMessageDispatcher {
 public:
  WebViewManger();
  ~WebViewManger() override;

  // kAlreadyInitialized, E_INVALIDARG (no options), kNoInterface (host too
  // old), E_UNEXPECTED (no task runner on this thread, no name or folder), or
  // S_OK once connecting has started.
  HRESULT Initialize(std::unique_ptr<WebViewMangerOptions> options);
  // Leaves the host running: it notices the closed pipe.
  void Uninitialize();
  // Assigned by the owner after a successful Initialize; manager thread.
  std::function<void(HRESULT)> error_callback;

  // Views (web_view.cpp).
  HRESULT CreateView(vq::win::Hwnd parent, std::u16string_view url, uint32_t flags, WebViewDelegate* delegate,
                     YY::Base::Memory::RefPtr<WebView>* out);
  HRESULT CloseView(WebView* view);
  // Cookies (cookie_query.cpp): never fails at once; any thread.
  YY::Base::Memory::RefPtr<CookieOperation> GetCookieEx(std::u16string_view url);

  // Gives the scripts the host has not confirmed back to their views before
  // the base ends the connection (view_scripts.cpp).
  void OnIpcError(uint32_t error) override;
  bool OnIpcMessage(const Ipc::IpcReceivedMessage& message, HRESULT& result) override;
  // Tells every view that its host window is gone, then the error callback.
  virtual void OnHostFailure(HRESULT hr);
  virtual void Reconnect();
  virtual bool OnViewHostMessage(const Ipc::IpcReceivedMessage& message, HRESULT& result);
  // S_OK or the write's failure on the manager thread (E_PENDING while
  // closed); E_PENDING from other threads, where it is posted; E_UNEXPECTED
  // when the manager thread is gone.
  virtual HRESULT SendIpcMessage(Ipc::IpcMessage message);

  // For the probe and the tests.
  const std::u16string& GetSharedName() const { return shared_name_; }
  const WebViewMangerOptions* GetOptions() const { return options_.get(); }
  bool IsInstanceOwner() const { return instance_owner_; }
  bool IsInitialized() const { return initialized_.load(); }
  int32_t GetHostProcessId() const { return host_process_.valid() ? host_pid_ : 0; }
  uint32_t GetReconnectCount() const { return reconnect_count_; }
  // The host of the open connection has made a view: its loss is a lost
  // connection, not a failed start.
  bool HasHostMadeAView() const { return host_served_; }
  // The connection was lost, or hosts failed to start, past the reconnect
  // budget, and nothing has asked for the host since: what views send waits
  // until the next view creation connects again (after failed starts, once
  // the wait before the next start has run out). Manager thread.
  bool IsHostLost() const { return host_lost_; }
  double GetTextScaleFactor() const { return text_scale_factor_; }
  size_t GetViewCount() const { return views_.size(); }
  size_t GetUnconfirmedScriptCount() const { return unconfirmed_scripts_.size(); }
  void SetLastViewIdForTesting(uint32_t id) { last_view_id_ = id; }

 private:
  friend class WebView;

  bool OnManagerThread() const;
  void Connect();
  // True when the pipe is open and its peer accepted; false when nothing
  // listens (or the peer could not be read); a refused peer is reported.
  enum class PeerCheck { Accepted, Refused, NotThere };
  PeerCheck OpenPipe();
  void Launch();
  static void StartHostProcess(
      const YY::Base::Memory::WeakPtr<WebViewManger>& weak,
      const YY::Base::Memory::WeakPtr<YY::Base::Threading::TaskRunner>& manager_runner,
      const vq::platform::SpawnOptions& spawn,
      const std::function<vq::platform::SpawnResult(const vq::platform::SpawnOptions&)>& launcher);
  void OnHostProcessStarted(int32_t pid);
  // A launch refused, or a launched host that ended or was killed before it
  // accepted: counted against the reconnect budget, and the next start
  // waits longer (past the budget the host is lost). A connection that ends
  // before its host has made a view counts so too (OnConnectionLost).
  void OnHostStartFailed(HRESULT hr);
  // The next start waits twice as long as the last.
  void NoteFailedStart();
  bool WithinBudget() const;
  // Past the budget: what waits for the host is dropped, its senders told,
  // and the views wait to be made again when something asks for a host.
  void LoseHost(HRESULT hr);
  void OnConnectionLost(uint32_t error);
  void StartConnectTimer(bool launched_host);
  void DropHostProcess();
  void ApplyTextScale(double factor);
  static void CancelTimer(YY::Base::Memory::RefPtr<YY::Base::Threading::TaskEntry>& timer);

  std::vector<YY::Base::Memory::RefPtr<WebView>> SnapshotViews() const;
  // Views (web_view.cpp).
  uint32_t AllocateViewId();
  // Connects first unless `connect` is false.
  void SendViewCreation(WebView* view, bool connect = true);
  void DetachViewsForReconnect();
  // Scripts (view_scripts.cpp): each goes with a mark the host answers once
  // it has handled what came before; until then the manager keeps it. One
  // the connection refuses is lost at once.
  void SendScript(PageScript script);
  // Confirmed: its loss is disarmed; otherwise its sender hears of it.
  void ForgetScript(uint64_t mark, bool confirmed);
  // Past the budget: no host will make the pages the views' scripts wait for.
  void DropHeldScripts();
  void CloseViewOnManagerThread(const YY::Base::Memory::RefPtr<WebView>& view);
  void OnViewRenderGone(const YY::Base::Memory::RefPtr<WebView>& view);

  // Cookies (cookie_query.cpp).
  YY::Base::Memory::RefPtr<CookieOperation> StartCookieQuery(const std::u16string& url);
  void OnCookieAnswer(const Ipc::IpcReceivedMessage& message);
  void OnCookieTimeout(const std::u16string& url);
  void CancelCookieQueries();

  std::unique_ptr<WebViewMangerOptions> options_;
  uint32_t last_view_id_ = 0;
  std::u16string shared_name_;
  YY::Base::Memory::RefPtr<YY::Base::Threading::SequencedTaskRunner> launch_worker_;
  YY::Base::Memory::WeakPtr<YY::Base::Threading::TaskRunner> manager_runner_;
  vq::platform::ProcessHandle host_process_;
  int32_t host_pid_ = 0;
  bool host_held_ = false;
  vq::platform::NamedLock instance_lock_;
  std::map<uint32_t, YY::Base::Memory::RefPtr<WebView>> views_;
  std::map<std::u16string, YY::Base::Memory::RefPtr<PendingCookieQuery>> cookie_queries_;
  // Scripts of this connection the host has not confirmed, by their marks'
  // request ids (in sending order), and their bytes.
  std::map<uint64_t, PageScript> unconfirmed_scripts_;
  size_t unconfirmed_bytes_ = 0;
  uint64_t last_mark_ = 0;
  YY::Base::Memory::RefPtr<YY::Base::Threading::TaskEntry> retry_timer_;
  YY::Base::Memory::RefPtr<YY::Base::Threading::TaskEntry> budget_timer_;
  YY::Base::Memory::RefPtr<YY::Base::Threading::TaskEntry> connect_timer_;
  YY::Base::Memory::RefPtr<YY::Base::Threading::TaskEntry> host_wait_;
  // Armed after a failed start: no host is launched until it has run out.
  YY::Base::Memory::RefPtr<YY::Base::Threading::TaskEntry> start_backoff_;
  bool start_waits_ = false;  // while it runs
  double text_scale_factor_ = 1.0;
  uint32_t reconnect_count_ = 0;
  uint32_t failed_starts_ = 0;            // in a row, since a host last made a view
  bool host_accepted_ = false;            // the host launched last accepted a connection
  bool host_served_ = false;              // the connection's host has made a view
  std::atomic<bool> initialized_{false};  // read by callers on other threads
  bool per_monitor_dpi_aware_ = false;
  // Moving the host's window directly is never done here: every resize
  // travels as a message, so the flag starts cleared.
  bool direct_positioning_ = false;
  bool instance_owner_ = false;
  bool host_lost_ = false;
};

}  // namespace Webarbor
