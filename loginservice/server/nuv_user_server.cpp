#include "loginservice/server/nuv_user_server.h"

#include <optional>
#include <utility>

#include "common/log_writer.h"
#include "common/text_utils.h"
#include "loginservice/downloads/nuv_downloader.h"
#include "loginservice/helpers/service_settings.h"
#include "loginservice/server/unready_common_page.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "userpipe/pipe_envelope.h"
#include "userpipe/pipe_records.h"
#include "userpipe/service_names.h"

namespace win = vq::win;

namespace {

constexpr char16_t kModule[] = u"NuvUserServerModule";
constexpr char16_t kServedFunction[] = u"LoginServer";

std::string Utf8(const std::u16string& text) { return WideToUtf8String(text); }

}  // namespace

NuvUserServer::Collaborators NuvUserServer::DefaultCollaborators() {
  Collaborators c;
  c.make_common_page = [](NuvUserServer& server) -> std::unique_ptr<CommonPage> {
    auto page = std::make_unique<UnreadyCommonPage>(server);
    return page->created() ? std::move(page) : nullptr;
  };
  c.make_window_managers = [](NuvUserServer& server) { return std::make_unique<NoAppWindows>(server); };
  c.download_avatar = [](const std::u16string& url) { NuvDownloader::GetInstance().DownloadAvatar(url); };
  c.account_site = [] { return ReadAccountSite(); };
  return c;
}

NuvUserServer& NuvUserServer::GetInstance() {
  static NuvUserServer instance;
  return instance;
}

NuvUserServer::NuvUserServer(Collaborators collaborators) : collaborators_(std::move(collaborators)) {
  if (collaborators_.make_window_managers)
    window_managers_ = collaborators_.make_window_managers(*this);
}

NuvUserServer::~NuvUserServer() = default;

NuvUserServer::StartResult NuvUserServer::StartServing(const std::u16string& app_name) {
  instance_lock_ = vq::platform::NamedLock::try_acquire(roro_vov_ozo::LoginServerMutexName(app_name));
  if (!instance_lock_.held()) {
    WriteLog(kLogError, u"NuvUserServer::RunNuvUserServer", __LINE__, u"[NuvUserServer]Error already exists!");
    return StartResult::already_running;
  }
  if (Create(roro_vov_ozo::LoginServerPipeName(app_name)) != 0) {
    WriteLog(kLogError, u"NuvUserServer::RunNuvUserServer", __LINE__,
             u"[NuvUserServer]Startup communication loop failed!");
    FinishServing();
    return StartResult::create_failed;
  }
  if (Listen(true) != 0) {
    WriteLog(kLogError, u"NuvUserServer::RunNuvUserServer", __LINE__,
             u"[NuvUserServer]Wait communication loop failed!");
    FinishServing();
    return StartResult::listen_failed;
  }
  InitCommonWnd();
  if (client_apps_.empty() && common_page_)
    common_page_->SetIdleExitTimer(true, true);
  return StartResult::serving;
}

bool NuvUserServer::RunNuvUserServer(const std::u16string& app_name) {
  if (StartServing(app_name) != StartResult::serving)
    return false;
  const int32_t exit_value = win::MessageLoop().run();
  FinishServing();
  return exit_value != 0;
}

void NuvUserServer::FinishServing() {
  Stop();
  instance_lock_ = vq::platform::NamedLock();
}

void NuvUserServer::InitCommonWnd() {
  if (common_page_ || !collaborators_.make_common_page)
    return;
  common_page_ = collaborators_.make_common_page(*this);
  if (!common_page_)
    WriteLog(kLogError, u"NuvUserServer::InitCommonWnd", __LINE__, u"[%s]InitLogicBase failed", kModule);
}

roro_vov_ozo::HRESULT NuvUserServer::on_message(uint64_t client, const std::string& text) {
  const std::optional<roro_vov_ozo::PipeMessage> message = roro_vov_ozo::ParsePipeMessage(text);
  if (!message) {
    if (malformed_log_.Allow())
      WriteLog(kLogError, u"NuvUserServer::on_message", __LINE__, u"[%s]Pipe handle message failed with id[%I64u]",
               kModule, client);
    return 1;
  }
  switch (message->type) {
    case kPipeMsgCommand:
      if (message->code)
        OnCommand(*message->code, message->envelope);
      break;
    case kPipeMsgInformation:
      if (message->code == kInfoRegisterApp)
        OnRegisterApp(client, message->envelope);
      break;
    case kPipeMsgQuery:
      if (message->code == kQueryFunction)
        OnFunctionQuery(client, message->envelope);
      break;
    default: break;
  }
  return 0;
}

void NuvUserServer::OnCommand(int code, const Json::Value& envelope) {
  // Answers go to every client of the request's application, not only to
  // the asking one.
  if (code == kCommandShowLogin || code == kCommandShowAccount) {
    const WndRequest request = roro_vov_ozo::ReadWndRequest(envelope);
    if (request.traceID.empty() || !common_page_)
      return;
    if (code == kCommandShowLogin)
      common_page_->ShowLoginWnd(request);
    else
      common_page_->ShowAccountWnd(request);
  } else if (code == kCommandLogout || code == kCommandGetUserInfo) {
    const AppCommand command = roro_vov_ozo::ReadAppCommand(envelope);
    if (command.traceID.empty() || command.appName.empty() || !common_page_)
      return;
    if (code == kCommandLogout)
      common_page_->Logout(command.appName);
    else
      common_page_->GetUserInfo(command.appName);
  } else if (code == kCommandCreateCustomWnd) {
    const CustomWndRequest request = roro_vov_ozo::ReadCustomWndRequest(envelope);
    if (!request.traceID.empty() && window_managers_)
      window_managers_->CreateCustomWnd(request);
  } else if (code >= kCommandFirstCustomWnd) {
    const CustomWndRequest request = roro_vov_ozo::ReadCustomWndRequest(envelope);
    if (!request.traceID.empty() && common_page_)
      common_page_->ShowCustomWnd(request, code);
  }
}

void NuvUserServer::OnRegisterApp(uint64_t client, const Json::Value& envelope) {
  // Measured before the texts are read: a refused one is never converted.
  if (const size_t longest = roro_vov_ozo::LongestAppInfoText(envelope); longest > roro_vov_ozo::kMaxAppInfoTextBytes) {
    if (refused_registration_log_.Allow())
      WriteLog(kLogError, u"NuvUserServer::OnRegisterApp", __LINE__,
               u"[%s]Register app refused with id[%I64u]: a text of %zu bytes, more than %zu", kModule, client, longest,
               roro_vov_ozo::kMaxAppInfoTextBytes);
    return;
  }
  AppInfo info = roro_vov_ozo::ReadAppInfo(envelope);
  if (info.appName.empty())
    return;
  // One registration per connection: a later one replaces the earlier, so
  // the client leaves the sets of the name it registered before.
  const std::u16string previous = ForgetRegistration(client);
  const std::u16string name = info.appName;
  app_clients_[name].insert(client);
  if (!info.appTrayInstance)
    app_window_clients_[name].insert(client);
  apps_[name] = std::move(info);
  client_apps_[client] = name;
  if (!previous.empty())
    CloseWindowsWithoutClient(previous);
}

std::u16string NuvUserServer::ForgetRegistration(uint64_t client) {
  const auto registered = client_apps_.find(client);
  if (registered == client_apps_.end())
    return {};
  std::u16string name = registered->second;
  if (const auto clients = app_window_clients_.find(name); clients != app_window_clients_.end()) {
    clients->second.erase(client);
    if (clients->second.empty())
      app_window_clients_.erase(clients);
  }
  if (const auto clients = app_clients_.find(name); clients != app_clients_.end()) {
    clients->second.erase(client);
    if (clients->second.empty()) {
      // The registration goes with the last client that made it.
      app_clients_.erase(clients);
      apps_.erase(name);
    }
  }
  return name;
}

void NuvUserServer::CloseWindowsWithoutClient(const std::u16string& app_name) {
  // A client that never registered counts too: its (empty) name has no
  // window client, and the shared account window goes with it.
  if (!app_window_clients_.contains(app_name) && window_managers_)
    window_managers_->CloseAppWindows(app_name);
}

size_t NuvUserServer::RegistrationBytes() const {
  size_t bytes = 0;
  for (const auto& [name, info] : apps_) {
    bytes += name.size() + info.appName.size() + info.appGroup.size() + info.appModelId.size() +
             info.appLanguage.size() + info.appTaskBarIcon.size() + info.appChannel.size() + info.appVersion.size();
  }
  for (const auto& [name, clients] : app_clients_)
    bytes += name.size();
  for (const auto& [name, clients] : app_window_clients_)
    bytes += name.size();
  for (const auto& [client, name] : client_apps_)
    bytes += name.size();
  return bytes * sizeof(char16_t);
}

void NuvUserServer::OnFunctionQuery(uint64_t client, const Json::Value& envelope) {
  const FunctionQuery query = roro_vov_ozo::ReadFunctionQuery(envelope);
  if (query.traceID.empty() || query.funcName.empty() || query.behavior != 2)
    return;
  FunctionQuery answer = query;
  answer.behavior = query.funcName == kServedFunction ? 1 : 0;
  Send(client, Utf8(roro_vov_ozo::BuildFunctionQueryMessage(answer)));
}

roro_vov_ozo::HRESULT NuvUserServer::onClientConnected(uint64_t client) {
  client_apps_[client] = std::u16string();
  if (common_page_)
    common_page_->SetIdleExitTimer(false, false);
  SendLoginInfoToClients({client});
  return 0;
}

roro_vov_ozo::HRESULT NuvUserServer::onClientDisconnected(uint64_t client) {
  if (client_apps_.contains(client)) {
    const std::u16string name = ForgetRegistration(client);
    client_apps_.erase(client);
    CloseWindowsWithoutClient(name);
  }
  if (client_apps_.empty()) {
    if (window_managers_)
      window_managers_->CloseAllAppWindows();
    if (common_page_)
      common_page_->SetIdleExitTimer(true, false);
  }
  return 0;
}

void NuvUserServer::SendToAppClients(const std::u16string& app_name, const std::u16string& envelope) {
  const auto it = app_clients_.find(app_name);
  if (it == app_clients_.end())
    return;
  const std::string text = Utf8(envelope);
  for (const uint64_t client : it->second) {
    if (IsConnected(client))
      Send(client, text);
  }
}

void NuvUserServer::SendWndEvent(const std::u16string& app_name, const WndEvent& event) {
  SendToAppClients(app_name, roro_vov_ozo::BuildWndEventMessage(event));
}

void NuvUserServer::SendInfoToApp(const std::u16string& app_name, int code, const Json::Value& params) {
  SendToAppClients(app_name, roro_vov_ozo::BuildPipeEnvelope(kPipeMsgInformation, code, params));
}

void NuvUserServer::BroadcastInfo(int code, const Json::Value& params) {
  Broadcast(Utf8(roro_vov_ozo::BuildPipeEnvelope(kPipeMsgInformation, code, params)));
}

void NuvUserServer::SendLoginInfoToClients(const std::set<uint64_t>& clients) {
  if (!user_info_.bLogin)
    return;
  const std::string text = Utf8(roro_vov_ozo::BuildUserInfoMessage(user_info_, kInfoLogin));
  for (const uint64_t client : clients) {
    if (IsConnected(client))
      Send(client, text);
  }
}

const AppInfo* NuvUserServer::FindApp(const std::u16string& app_name) const {
  const auto it = apps_.find(app_name);
  return it == apps_.end() ? nullptr : &it->second;
}

std::u16string NuvUserServer::GetAppLanguage(const std::u16string& app_name) const {
  const AppInfo* app = FindApp(app_name);
  return app ? app->appLanguage : u"en";
}
std::u16string NuvUserServer::GetAppChannel(const std::u16string& app_name) const {
  const AppInfo* app = FindApp(app_name);
  return app ? app->appChannel : std::u16string();
}
std::u16string NuvUserServer::GetAppVersion(const std::u16string& app_name) const {
  const AppInfo* app = FindApp(app_name);
  return app ? app->appVersion : std::u16string();
}
std::u16string NuvUserServer::GetAppTaskBarIcon(const std::u16string& app_name) const {
  const AppInfo* app = FindApp(app_name);
  return app ? app->appTaskBarIcon : std::u16string();
}
std::u16string NuvUserServer::GetAppModelId(const std::u16string& app_name) const {
  const AppInfo* app = FindApp(app_name);
  return app ? app->appModelId : std::u16string();
}
int NuvUserServer::GetAppTaskBarIconIndex(const std::u16string& app_name) const {
  const AppInfo* app = FindApp(app_name);
  return app ? app->appTaskBarIndex : 0;
}
bool NuvUserServer::GetAppTaskBarCluster(const std::u16string& app_name) const {
  const AppInfo* app = FindApp(app_name);
  return app ? app->appTaskBarCluster : false;
}

void NuvUserServer::AddPageWindow(win::Hwnd window) { page_windows_.insert(window.value); }
void NuvUserServer::RemovePageWindow(win::Hwnd window) { page_windows_.erase(window.value); }

void NuvUserServer::PostPageNotify(win::WParam what) const {
  for (const uint64_t window : page_windows_)
    win::post_message(win::Hwnd{window}, WM_PAGE_NOTIFY, what, 0);
}

void NuvUserServer::RequestLogout(const std::u16string& app_name) {
  if (common_page_)
    common_page_->Logout(app_name);
}
void NuvUserServer::RequestUserInfo(const std::u16string& app_name) {
  if (common_page_)
    common_page_->GetUserInfo(app_name);
}
void NuvUserServer::RequestCookies(const std::u16string& site_url) {
  if (common_page_)
    common_page_->GetCookie(site_url);
}
void NuvUserServer::NotifyCommonWndCustom(const std::u16string& event, const std::u16string& message) {
  if (common_page_)
    common_page_->DeliverCustomEvent(event, message);
}

std::vector<win::Hwnd> NuvUserServer::PageWindows() const {
  std::vector<win::Hwnd> out;
  for (const uint64_t value : page_windows_)
    out.push_back(win::Hwnd{value});
  return out;
}

void NuvUserServer::QuitWhenIdle() {
  if (!client_apps_.empty())
    return;
  Stop();
  win::post_quit_message(0);
}
