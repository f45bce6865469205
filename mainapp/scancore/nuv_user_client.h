// The main program's account client: starts the account service
// (NuvLoginServer) when it does not run, keeps a pipe connection to it
// (pipe_endpoint.h), announces this program, caches the user information the
// service pushes, and tells the observers (the account bar, the main window)
// about sign-in changes, window answers and the service's other events.
//
// Threads: everything runs on the UI thread - the pipe delivers there, and
// the observers are called there. The one exception is GetUserInfo, a locked
// copy of the cache that any thread may take (usage events are built on the
// DATA thread too).
//
// After a disconnection the client starts the service again and reconnects,
// but only once in 60 seconds: a second disconnection within that time tells
// the observers OnReconnectFailed and leaves the client disconnected until
// the program starts again.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "mainapp/scancore/app_info.h"
#include "userpipe/pipe_endpoint.h"
#include "userpipe/pipe_envelope.h"
#include "userpipe/pipe_records.h"
#include "userpipe/service_names.h"

namespace NuvUser {

using roro_vov_ozo::HRESULT;

// The cached user; its message is read by ParseUserInfoMessage.
using UserInfo = roro_vov_ozo::UserInfo;

// An observer's liveness token: the observer holds the only strong
// reference, the client's map a weak one.
struct UserClientWeak {};

class IUserClientCtrl {
 public:
  virtual ~IUserClientCtrl() = default;
  std::weak_ptr<UserClientWeak> GetWeakRef();

  virtual void OnLogin() = 0;
  virtual void OnLogout() = 0;
  virtual void OnUserSwitched() = 0;
  virtual void OnUserInfoRefreshed() = 0;
  virtual void OnConnected() {}
  virtual void OnDisconnected() {}
  virtual void OnReconnectFailed() {}
  virtual void OnCookiesChanged() {}
  virtual void OnAvatarChanged() {}
  virtual void OnFuncWndResponse(const std::u16string& /*message*/) {}
  virtual void OnQueryType1(const std::u16string& /*message*/) {}
  virtual void OnCustomWndInfo(int /*code*/, const std::u16string& /*params*/) {}

 protected:
  // Ends the observer's token, so a client that still holds its entry never
  // calls it again.
  void ReleaseWeakRef() { token_.reset(); }

 private:
  std::shared_ptr<UserClientWeak> token_;
};

inline constexpr uintptr_t kRelaunchGuardTimerId = 2;
inline constexpr uint32_t kRelaunchGuardMs = 60000;

class NuvUserClient final : public roro_vov_ozo::client {
 public:
  static NuvUserClient& GetInstance();
  NuvUserClient() = default;
  ~NuvUserClient() override;

  // Starts the service unless it runs for this application name, creates
  // the endpoint and connects, or arms the 500 ms reconnect timer. False
  // when the endpoint cannot be made. When a service held the name's lock
  // but never answers (it was ending), a reconnect attempt that finds the
  // lock free starts one.
  bool StartLoginServer();

  void SetLoginServerPath(std::u16string path) { login_server_path_ = std::move(path); }
  // Registers an observer (its own token); RemoveObserver erases every
  // entry that holds it. UI thread.
  void AddObserver(IUserClientCtrl* observer);
  void RemoveObserver(IUserClientCtrl* observer);

  UserInfo GetUserInfo() const;
  bool IsRelaunchGuardSet() const { return relaunch_guard_; }
  int GetServiceStartsForTesting() const { return service_starts_; }

  HRESULT OnMessage(uint64_t connection, const std::string& payload) override;
  HRESULT OnConnected(uint64_t connection) override;
  HRESULT OnDisconnected(uint64_t connection) override;
  HRESULT OnTimer(uintptr_t id) override;

  AppInfo app_info = MainAppInfo();

 private:
  using ObserverMap = std::map<std::weak_ptr<UserClientWeak>, IUserClientCtrl*, std::owner_less<>>;

  bool ServiceRunning() const;
  void StartServiceProcess();
  void SetUserInfo(UserInfo info);
  // Calls `call` on every observer whose token is alive, in map order; an
  // observer destroyed by an earlier call is skipped.
  template <typename Call>
  void ForEachObserver(Call call);
  void OnInformation(int code, const Json::Value& root);

  bool relaunch_guard_ = false;
  bool start_pending_ = false;  // the service's lock was held when it was to start
  int service_starts_ = 0;
  mutable std::mutex user_info_lock_;
  UserInfo user_info_;
  std::u16string login_server_path_;
  ObserverMap observers_;
};

// The announcement and the user's message, as userpipe/pipe_records.h
// writes and reads them.
using roro_vov_ozo::BuildAppInfoMessage;
using roro_vov_ozo::ParseUserInfoMessage;
// False for no bytes or text that does not parse; `out` is reset first.
bool ParsePipeJson(const char* data, size_t length, Json::Value& out);

}  // namespace NuvUser
