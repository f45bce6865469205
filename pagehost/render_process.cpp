#include "pagehost/render_process.h"

#include <cstdlib>

#include "common/log_rate_limit.h"
#include "common/log_writer.h"
#include "pagehost/engine_lookup.h"
#include "pagehost/host_folders.h"
#include "pagehost/host_loop_pump.h"
#include "pagehost/process_requests.h"
#include "pageipc/ipc_catalogue.h"
#include "platform/process/process_finder.h"
#include "platform/text/utf.h"
#include "platform/wait/poll_waiter.h"
#include "platform/wait/process_handle.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_timer.h"

namespace {

using namespace vq::win;
using namespace pagehost::ipc;

constexpr char16_t kRenderProcessWindowClass[] = u"PageHostRenderProcess";
constexpr int32_t kErrorModNotFound = 126;
constexpr int32_t kErrorProcNotFound = 127;
// The render process's cookie requests put values of 255 bytes or more in
// the long record.
constexpr size_t kShortCookieValueBelow = 255;

uint64_t ReadHandle(const std::u16string& text) {
  uint64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9' || value > (UINT64_MAX - 9) / 10)
      break;
    value = value * 10 + static_cast<uint64_t>(c - u'0');
  }
  return value;
}

// The name a client's cache folder takes: the file name of its program,
// without its extension when it has one.
std::u16string ProgramName(const std::string& image) {
  std::string name = image.substr(image.rfind('/') + 1);
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot != 0)
    name.resize(dot);
  return vq::text::from_utf8(name);
}

std::string Narrow(std::u16string_view name) {
  std::string narrow;
  for (char16_t c : name) {
    if (c >= 0x80)
      return {};  // no message has such a name
    narrow += static_cast<char>(c);
  }
  return narrow;
}

// The parent's process, watched on the waiter thread: when it ends, so does
// this engine child.
void WatchParent() {
  const uint32_t parent = GetParentProcessId();
  if (parent == 0)
    return;
  static vq::platform::ProcessHandle watched = vq::platform::ProcessHandle::open(static_cast<pid_t>(parent));
  if (!watched.valid())
    return;
  const uint64_t wait =
      vq::platform::add_wait({watched.handle(), POLLIN, std::nullopt}, [](vq::platform::WaitOutcome outcome, short) {
        if (outcome == vq::platform::WaitOutcome::Signalled)
          std::_Exit(0);
      });
  if (wait == 0)
    VQ_LOG(kLogWarn, u"the parent process cannot be watched");
}

}  // namespace

CRenderProcess::CRenderProcess(void* instance, std::u16string_view command_line, int32_t show_command)
    : CApplication(instance, command_line, show_command) {}

CRenderProcess::~CRenderProcess() {
  views_.clear();  // their sinks belong to the application object
  app_.reset();
}

bool CRenderProcess::Initialize() {
  static const bool registered =
      register_class(WndClass{0, &CRenderProcess::WindowProc, {}, kRenderProcessWindowClass});
  (void)registered;
  peer_ = RemoteWindow{static_cast<int32_t>(GetParentProcessId()), ReadHandle(GetSwitches().GetText(u"biw"))};
  window_ = create_window_ex(0, kRenderProcessWindowClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, this);
  if (!channel_.Start(window_, kIncomingMessage))
    VQ_LOG(kLogError, u"the channel to the peer cannot be started");
  return true;
}

void CRenderProcess::Uninitialize() {
  channel_.Stop();
  destroy_window(window_);
  window_ = Hwnd{};
}

void CRenderProcess::OnCommandLine(const ApplicationSwitches& switches, bool) {
  if (!switches.Has(u"type")) {
    mode_ = Mode::BrowserProcess;
    return;
  }
  mode_ = Mode::ChildProcess;
  main_version_ = switches.GetText(u"main-ver");
  SetEngineSubFolder(main_version_.c_str());
}

int32_t CRenderProcess::Run() {
  channel_.SetFieldWidth(GetSwitches().GetInt(u"ipcelp", 0) != 0 ? CParasHelper::kWideWidth
                                                                 : CParasHelper::kNarrowWidth);
  Initialize();
  OnCommandLine(GetSwitches(), true);
  const int32_t result = mode_ == Mode::BrowserProcess ? RunBrowserProcess() : RunChildProcess();
  Uninitialize();
  views_.clear();
  return result;
}

int32_t CRenderProcess::RunBrowserProcess() {
  const vq::platform::Module engine = LoadEngineLibrary(u"chrome.dll");
  if (!engine.loaded()) {
    VQ_LOG(kLogError, u"the engine cannot be loaded: %hs", engine.error());
    return kErrorModNotFound;
  }
  app_ = std::make_unique<CChromeApp>(this);
  app_->SetCachePath(CacheFolder());
  app_->SetDisableGpu(GetSwitches().GetInt(u"disable_gpu", 0) != 0);
  app_->SetAllowLocalFileAccess(GetSwitches().GetInt(u"allow_local_file_access", 0) != 0);
  return EnterEngine(engine);
}

int32_t CRenderProcess::RunChildProcess() {
  const bool chrome = !GetEngineCorePath().empty() || IsEngineUsable(main_version_);
  const vq::platform::Module engine = LoadEngineLibrary(chrome ? u"chrome.dll" : u"chrome_child.dll");
  if (!engine.loaded()) {
    VQ_LOG(kLogError, u"the engine cannot be loaded: %hs", engine.error());
    return kErrorModNotFound;
  }
  app_ = std::make_unique<CChromeApp>(this);
  if (engine.symbol(kChromeShellExport))
    WatchParent();
  return EnterEngine(engine);
}

int32_t CRenderProcess::EnterEngine(const vq::platform::Module& engine) {
  const auto shell = reinterpret_cast<ChromeShellFunction>(engine.symbol(kChromeShellExport));
  if (!shell) {
    VQ_LOG(kLogError, u"the engine has no %hs", kChromeShellExport);
    return kErrorProcNotFound;
  }
  MessageLoopPump pump;
  return shell(nullptr, app_.get(), &pump);
}

std::u16string CRenderProcess::CacheFolder() const {
  const ApplicationSwitches& switches = GetSwitches();
  if (switches.Has(u"cache_path"))
    return switches.GetText(u"cache_path");
  std::u16string name;
  if (peer_ && remote_window_state(peer_))
    name = ProgramName(vq::platform::process_image_path(peer_.pid)) + switches.GetText(u"cache_postfix");
  return ClientCacheFolder(name, true);
}

LResult CRenderProcess::WindowProc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CreateStruct*>(lparam);
    set_window_long_ptr(hwnd, GWL_USERDATA, reinterpret_cast<intptr_t>(create->create_params));
  }
  auto* self = reinterpret_cast<CRenderProcess*>(get_window_long_ptr(hwnd, GWL_USERDATA));
  switch (message) {
    case WM_CREATE:
      if (self && self->peer_)
        set_timer(hwnd, kPeerTimer, kPeerCheckMs, nullptr);
      return 0;
    case WM_DESTROY: kill_timer(hwnd, kPeerTimer); return 0;
    case WM_TIMER:
      if (self && wparam == kPeerTimer)
        self->CheckPeer();
      return 0;
    case kIncomingMessage: {
      std::unique_ptr<CParasHelper> arrived(reinterpret_cast<CParasHelper*>(wparam));
      if (!arrived)
        return -1;
      if (self)
        self->OnIncoming(std::move(arrived));
      return 0;
    }
    default: return def_window_proc(hwnd, message, wparam, lparam);
  }
}

void CRenderProcess::CheckPeer() {
  if (remote_window_state(peer_))
    return;
  VQ_LOG(kLogTrace, u"the peer's window is gone: the render process ends");
  kill_timer(window_, kPeerTimer);
  ended_by_peer_ = true;
  post_quit_message(0);
}

void CRenderProcess::OnIncoming(std::unique_ptr<CParasHelper> message) {
  std::u16string request, response;
  if (!UnwrapEnvelopes(*message, channel_.GetFieldWidth(), &request, &response)) {
    static LogRateLimit malformed(u"malformed channel envelopes");
    if (malformed.Allow())
      VQ_LOG(kLogWarn, u"a channel message with a malformed envelope was dropped");
    return;
  }
  OnIpcMessage(message->GetName(), message->GetParams());
}

int32_t CRenderProcess::OnIpcMessage(const std::u16string& name, const std::vector<std::u16string>& parameters) {
  switch (RouteChannelRequest(name)) {
    case ChannelRoute::Process:
      if (name == u"IPC_Process_CreateView") {
        CreateView(parameters);
      } else {
        pagehost::EngineCommands commands(app_ ? app_->GetHostObject() : nullptr, kShortCookieValueBelow);
        pagehost::RunChannelProcessRequest(commands, name, parameters);
      }
      return 1;
    case ChannelRoute::View: {
      const auto view_id = static_cast<uint32_t>(ParseChannelInteger(parameters.empty() ? u"" : parameters[0]));
      if (const auto found = views_.find(view_id); found != views_.end())
        found->second->HandleChannelRequest(Narrow(name), parameters);  // may remove the view
      return 1;
    }
    case ChannelRoute::Dropped: break;
  }
  return 0;
}

void CRenderProcess::CreateView(const std::vector<std::u16string>& parameters) {
  const auto [id, parent, left, top, width, height, options] = IPC_Process_CreateView::FromChannel(parameters);
  if (const auto found = views_.find(id); found != views_.end()) {
    found->second->Reparent(parent, left, top, width, height);
    return;
  }
  CRenderView* view = views_.emplace(id, std::make_unique<CRenderView>(id, this)).first->second.get();
  view->SetOptions(std::make_shared<const CChromeContext>(CChromeContext::Parse(options)));
  view->CreateInRenderProcess(app_.get(), parent, left, top, width, height);
}

void CRenderProcess::RemoveView(uint32_t view_id) {
  const auto found = views_.find(view_id);
  if (found == views_.end())
    return;
  const std::unique_ptr<CRenderView> gone = std::move(found->second);
  views_.erase(found);
  gone->CloseBrowser();
}

void CRenderProcess::Send(const std::u16string& name, const std::vector<std::u16string>& fields) {
  if (peer_)
    channel_.SendParas(peer_, CParasHelper(name, 0, fields), true);
}

void CRenderProcess::SendViewRecord(const std::u16string& name, const std::vector<std::u16string>& fields) {
  Send(name, fields);
}

int32_t CRenderProcess::OnContextReady(void*) {
  using M = IPC_ProcessHost_OnInitReady;
  const auto cp = static_cast<uint32_t>(GetSwitches().GetInt(u"cp", 0));
  Send(std::u16string(M::kName.begin(), M::kName.end()), M::ToChannel({cp, channel_.GetWindow().value, -1, -1}));
  return 0;
}

void CRenderProcess::OnGetCookieResult(const std::u16string& url, const std::u16string& cookies) {
  using M = IPC_Process_GetCookie;
  Send(std::u16string(M::kName.begin(), M::kName.end()), M::ToChannel({url, cookies, 1}));
}

void CRenderProcess::OnGetCookieExResult(const std::u16string& url, const std::u16string& cookies) {
  using M = IPC_Process_GetCookieEx;
  Send(std::u16string(M::kName.begin(), M::kName.end()), M::ToChannel({url, cookies, 1, 1}));
}

// Key and drop messages of a browser window go to the view that owns it.
int64_t CRenderProcess::OnBrowserKeyMessage(uint64_t window, uint32_t message, uint64_t wparam, int64_t lparam) {
  return DeliverKeyMessage(FindViewByWindow(window), message, wparam, lparam);
}

int64_t CRenderProcess::OnBrowserDropFiles(uint64_t window, uint32_t, uint64_t wparam, int64_t) {
  return DeliverDroppedFiles(FindViewByWindow(window), wparam);
}

CRenderView* CRenderProcess::FindViewByWindow(uint64_t window) const {
  for (const auto& [id, view] : views_) {
    if (window != 0 && view->GetBrowserWindowHandle() == window)
      return view.get();
  }
  return nullptr;
}
