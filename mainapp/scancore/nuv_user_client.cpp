#include "mainapp/scancore/nuv_user_client.h"

#include <optional>
#include <utility>

#include "common/json_utils.h"
#include "common/system_utils.h"
#include "common/text_utils.h"
#include "platform/ipc/named_lock.h"
#include "platform/text/wformat.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_timer.h"
#include "userpipe/pipe_records.h"

namespace NuvUser {

namespace win = vq::win;

namespace {

std::u16string Styled(const Json::Value& value) { return Utf8ToWideString(value.toStyledString()); }

}  // namespace

std::weak_ptr<UserClientWeak> IUserClientCtrl::GetWeakRef() {
  if (!token_)
    token_ = std::make_shared<UserClientWeak>();
  return token_;
}

bool ParsePipeJson(const char* data, size_t length, Json::Value& out) { return JsonParseBuffer(data, length, out); }

NuvUserClient& NuvUserClient::GetInstance() {
  static NuvUserClient instance;
  return instance;
}

NuvUserClient::~NuvUserClient() { observers_.clear(); }

bool NuvUserClient::ServiceRunning() const {
  return vq::platform::NamedLock::is_held(roro_vov_ozo::LoginServerMutexName(app_info.appName));
}

void NuvUserClient::StartServiceProcess() {
  ++service_starts_;
  // Detached: a second service for the same name ends by itself.
  RunProcessAndWait(login_server_path_, {vq::text::wformat(u"--user_server=%s", app_info.appName)}, win::SW_SHOW, 0,
                    nullptr);
}

bool NuvUserClient::StartLoginServer() {
  // A service that is ending may still hold its lock after its pipe closed;
  // the reconnect attempts start one once the lock is free.
  start_pending_ = ServiceRunning();
  if (!start_pending_)
    StartServiceProcess();
  const HRESULT created = Create(roro_vov_ozo::LoginServerPipeName(app_info.appName));
  if ((created != 0 && created != roro_vov_ozo::kAlreadyExists) || !win::is_window(window()))
    return false;
  if (Connect() != 0)
    win::set_timer(window(), roro_vov_ozo::kReconnectTimerId, roro_vov_ozo::kReconnectIntervalMs, nullptr);
  return true;
}

void NuvUserClient::AddObserver(IUserClientCtrl* observer) { observers_.emplace(observer->GetWeakRef(), observer); }

void NuvUserClient::RemoveObserver(IUserClientCtrl* observer) {
  std::erase_if(observers_, [observer](const auto& entry) { return entry.second == observer; });
}

UserInfo NuvUserClient::GetUserInfo() const {
  std::lock_guard lock(user_info_lock_);
  return user_info_;
}

void NuvUserClient::SetUserInfo(UserInfo info) {
  std::lock_guard lock(user_info_lock_);
  user_info_ = std::move(info);
}

template <typename Call>
void NuvUserClient::ForEachObserver(Call call) {
  // A copy: an observer may come or go inside a call.
  const std::vector<std::pair<std::weak_ptr<UserClientWeak>, IUserClientCtrl*>> entries(observers_.begin(),
                                                                                        observers_.end());
  for (const auto& [token, observer] : entries) {
    if (const std::shared_ptr<UserClientWeak> alive = token.lock())
      call(*observer);
  }
}

HRESULT NuvUserClient::OnConnected(uint64_t) {
  start_pending_ = false;
  Send(WideToUtf8String(BuildAppInfoMessage(app_info)));
  ForEachObserver([](IUserClientCtrl& o) { o.OnConnected(); });
  return 0;
}

HRESULT NuvUserClient::OnDisconnected(uint64_t) {
  ForEachObserver([](IUserClientCtrl& o) { o.OnDisconnected(); });
  if (relaunch_guard_) {
    ForEachObserver([](IUserClientCtrl& o) { o.OnReconnectFailed(); });
    return 0;
  }
  win::kill_timer(window(), kRelaunchGuardTimerId);
  win::set_timer(window(), kRelaunchGuardTimerId, kRelaunchGuardMs, nullptr);
  relaunch_guard_ = true;
  StartLoginServer();
  return 0;
}

HRESULT NuvUserClient::OnTimer(uintptr_t id) {
  if (id == roro_vov_ozo::kReconnectTimerId) {
    const HRESULT result = client::OnTimer(id);
    if (start_pending_ && !IsConnected() && !ServiceRunning()) {
      start_pending_ = false;
      StartServiceProcess();
    }
    return result;
  }
  if (id != kRelaunchGuardTimerId)
    return client::OnTimer(id);
  win::kill_timer(window(), kRelaunchGuardTimerId);
  relaunch_guard_ = false;
  return 0;
}

void NuvUserClient::OnInformation(int code, const Json::Value& root) {
  auto replace = [&] { SetUserInfo(ParseUserInfoMessage(root.toStyledString())); };
  switch (code) {
    case roro_vov_ozo::kInfoLogin:
      replace();
      ForEachObserver([](IUserClientCtrl& o) { o.OnLogin(); });
      return;
    case roro_vov_ozo::kInfoLogout:
      SetUserInfo({});
      ForEachObserver([](IUserClientCtrl& o) { o.OnLogout(); });
      return;
    case roro_vov_ozo::kInfoUserSwitched:
      replace();
      ForEachObserver([](IUserClientCtrl& o) { o.OnUserSwitched(); });
      return;
    case roro_vov_ozo::kInfoCookies:
      replace();
      ForEachObserver([](IUserClientCtrl& o) { o.OnCookiesChanged(); });
      return;
    case roro_vov_ozo::kInfoUserRefreshed:
      replace();
      ForEachObserver([](IUserClientCtrl& o) { o.OnUserInfoRefreshed(); });
      return;
    case roro_vov_ozo::kInfoAvatar:
      replace();
      ForEachObserver([](IUserClientCtrl& o) { o.OnAvatarChanged(); });
      return;
    default: break;
  }
  if (code < roro_vov_ozo::kInfoFirstCustom)
    return;
  const Json::Value& params = root["params"];
  const std::u16string text = params.isObject() ? Styled(params) : std::u16string();
  ForEachObserver([&](IUserClientCtrl& o) { o.OnCustomWndInfo(code, text); });
}

HRESULT NuvUserClient::OnMessage(uint64_t, const std::string& payload) {
  const std::optional<roro_vov_ozo::PipeMessage> message = roro_vov_ozo::ParsePipeMessage(payload);
  if (!message)
    return 1;
  switch (message->type) {
    case roro_vov_ozo::kPipeMsgCommand:
      if (message->code == roro_vov_ozo::kCommandWndEvent) {
        const std::u16string text = Styled(message->envelope);
        ForEachObserver([&](IUserClientCtrl& o) { o.OnFuncWndResponse(text); });
      }
      break;
    case roro_vov_ozo::kPipeMsgInformation:
      if (message->code)
        OnInformation(*message->code, message->envelope);
      break;
    case roro_vov_ozo::kPipeMsgQuery:
      if (message->code == roro_vov_ozo::kQueryFunction) {
        const std::u16string text = Styled(message->envelope);
        ForEachObserver([&](IUserClientCtrl& o) { o.OnQueryType1(text); });
      }
      break;
    default: break;
  }
  return 0;
}

}  // namespace NuvUser
