// The account service's pipe server: it keeps track of the connected
// clients and the applications they register, decodes every message of the
// pipe, hands commands to the common page (common_page.h) or the window
// managers, answers function queries, holds the signed-in user
// (AccountUserInfo) and tells the clients and page windows of every change.
//
// Thread: everything runs on the service's main thread - the pipe's
// completions arrive there (userpipe/pipe_server.h), and the page windows
// and timers call from there; nothing here takes a lock. One object per
// process in the service (GetInstance); tests make their own with stand-in
// collaborators.
//
// Clients: a connection registers one application; a second registration
// replaces the first. A registration with a text longer than
// kMaxAppInfoTextBytes is refused (logged) and changes nothing. A
// registration is forgotten with the last client of its name. The windows of an application close when its last window
// client leaves (or registers another name), and every window when the last client leaves, so windows of a name nobody
// registered do not outlive the clients.
//
// Life: StartServing takes the application's instance lock, makes the pipe
// and the common page and arms the idle-exit timer (10 s without a client);
// the last client's leaving arms it again (2 s); QuitWhenIdle, run by that
// timer, ends the thread's message loop when no client came back.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/log_rate_limit.h"
#include "loginservice/server/account_user_info.h"
#include "loginservice/server/common_page.h"
#include "loginservice/server/pipe_records.h"
#include "platform/ipc/named_lock.h"
#include "platform/window/win_types.h"
#include "userpipe/pipe_server.h"

// Sent to every page window when the user signs in (wParam 0), signs out
// (1), is switched (2) or the cookies change (4); lParam 0.
inline constexpr uint32_t WM_PAGE_NOTIFY = 2024;
inline constexpr vq::win::WParam kPageNotifyLogin = 0;
inline constexpr vq::win::WParam kPageNotifyLogout = 1;
inline constexpr vq::win::WParam kPageNotifyCookies = 4;

inline constexpr uint32_t kIdleExitLongMs = 10000;
inline constexpr uint32_t kIdleExitShortMs = 2000;

class NuvUserServer final : public roro_vov_ozo::server {
 public:
  // What the server works with besides the pipe.
  struct Collaborators {
    // Makes the common page; a null page is a common window that failed.
    std::function<std::unique_ptr<CommonPage>(NuvUserServer&)> make_common_page;
    std::function<std::unique_ptr<AppWindowManagers>(NuvUserServer&)> make_window_managers;
    // Fetches the avatar; its path comes back through SetAvatarPath.
    std::function<void(const std::u16string& url)> download_avatar;
    // The site whose cookies follow a sign-in.
    std::function<std::u16string()> account_site;
  };
  // The service's: the stand-in common page and window managers, the
  // downloader and the configured account site.
  static Collaborators DefaultCollaborators();

  static NuvUserServer& GetInstance();
  explicit NuvUserServer(Collaborators collaborators = DefaultCollaborators());
  ~NuvUserServer() override;

  // The common page to make when serving starts (before StartServing).
  void SetCommonPageFactory(std::function<std::unique_ptr<CommonPage>(NuvUserServer&)> make) {
    collaborators_.make_common_page = std::move(make);
  }
  // Drops the common page (the service is ending; its window goes with it).
  void EndCommonWnd() { common_page_.reset(); }
  // The window managers from now on; null: none.
  void SetWindowManagers(std::unique_ptr<AppWindowManagers> managers) { window_managers_ = std::move(managers); }

  enum class StartResult { serving, already_running, create_failed, listen_failed };
  // Steps before the message loop: the instance lock, the pipe, its first
  // instance, the common page and the idle-exit timer. Every failure is
  // logged.
  StartResult StartServing(const std::u16string& app_name);
  // Serving, the thread's message loop, then the end of serving; true when
  // the loop ended with a non-zero exit value.
  bool RunNuvUserServer(const std::u16string& app_name);
  // Stops the pipe and gives the instance lock back.
  void FinishServing();

  // Pipe side.
  roro_vov_ozo::HRESULT on_message(uint64_t client, const std::string& text) override;
  roro_vov_ozo::HRESULT onClientConnected(uint64_t client) override;
  roro_vov_ozo::HRESULT onClientDisconnected(uint64_t client) override;

  // Outgoing, to the clients registered under `app_name` or to every client.
  void SendWndEvent(const std::u16string& app_name, const WndEvent& event);
  void SendInfoToApp(const std::u16string& app_name, int code, const Json::Value& params);
  void BroadcastInfo(int code, const Json::Value& params);
  // Information 1 to those clients, only while signed in.
  void SendLoginInfoToClients(const std::set<uint64_t>& clients);
  // The cap on the lines of requests the common page could not serve
  // (AnswerPageRequestFailed): a client causes them at will.
  LogRateLimit& PageRequestFailureLog() { return page_request_failure_log_; }

  // The registered application's values: "en", empty or 0 when it never
  // registered.
  std::u16string GetAppLanguage(const std::u16string& app_name) const;
  std::u16string GetAppChannel(const std::u16string& app_name) const;
  std::u16string GetAppVersion(const std::u16string& app_name) const;
  std::u16string GetAppTaskBarIcon(const std::u16string& app_name) const;
  std::u16string GetAppModelId(const std::u16string& app_name) const;
  int GetAppTaskBarIconIndex(const std::u16string& app_name) const;
  bool GetAppTaskBarCluster(const std::u16string& app_name) const;
  // The memory the registrations hold in their texts: what connected
  // clients registered, nothing of clients that left.
  size_t RegistrationBytes() const;

  void AddPageWindow(vq::win::Hwnd window);
  std::vector<vq::win::Hwnd> PageWindows() const;
  void RemovePageWindow(vq::win::Hwnd window);

  // Forwarded to the common page; nothing without one.
  void RequestLogout(const std::u16string& app_name);
  void RequestUserInfo(const std::u16string& app_name);
  void RequestCookies(const std::u16string& site_url);
  void NotifyCommonWndCustom(const std::u16string& event, const std::u16string& message);

  bool IsLoggedIn() const { return user_info_.bLogin; }
  std::u16string CurrentUid() const { return user_info_.uid; }
  const AccountUserInfo& UserInfo() const { return user_info_; }
  bool HasCommonWnd() const { return static_cast<bool>(common_page_); }

  // Ends the message loop (exit value 0) unless a client is connected.
  void QuitWhenIdle();

  // The account messages (nuv_user_server_account.cpp).
  void FiresLogin(const Json::Value& account);
  void FiresLogout(const std::u16string& app_name);
  void FiresUserInfo(const Json::Value& account);
  void SetCookies(const std::u16string& cookies);
  void SetAvatarPath(const std::u16string& path);

 private:
  void InitCommonWnd();
  void OnCommand(int code, const Json::Value& envelope);
  void OnRegisterApp(uint64_t client, const Json::Value& envelope);
  // Takes the client out of the sets of the name it registered, dropping
  // the registration when no client of that name is left; the name, empty
  // when it never registered.
  std::u16string ForgetRegistration(uint64_t client);
  // The application's windows close once no window client of it is left.
  void CloseWindowsWithoutClient(const std::u16string& app_name);
  void OnFunctionQuery(uint64_t client, const Json::Value& envelope);
  const AppInfo* FindApp(const std::u16string& app_name) const;
  void PostPageNotify(vq::win::WParam what) const;
  // Logs the empty name the usage events would carry, then hands the event on.
  void TrackLoginEvent(int event, const std::u16string& app_name, const char16_t* source);
  void SendToAppClients(const std::u16string& app_name, const std::u16string& envelope);

  Collaborators collaborators_;
  std::unique_ptr<AppWindowManagers> window_managers_;
  vq::platform::NamedLock instance_lock_;
  std::unique_ptr<CommonPage> common_page_;
  AccountUserInfo user_info_;
  std::set<uint64_t> page_windows_;  // window handle values, in order
  std::map<std::u16string, std::set<uint64_t>> app_clients_;
  std::map<std::u16string, std::set<uint64_t>> app_window_clients_;
  std::map<uint64_t, std::u16string> client_apps_;
  std::map<std::u16string, AppInfo> apps_;
  // Lines a client can cause at will.
  LogRateLimit malformed_log_{u"malformed pipe messages"};
  LogRateLimit refused_registration_log_{u"refused registrations"};
  LogRateLimit page_request_failure_log_{u"requests the common page could not serve"};
};
