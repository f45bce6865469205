// The service's side of the page bridge: what a page's keys reach in the
// running account service. Sign-in state, notices to the clients and the
// common page go to the user server; addresses, files and folders to the
// desktop's handlers; downloads to the page downloader; HTTP requests to the
// HTTP worker; sealing and opening to the account-API envelope under the
// current user's keys. Keys that open, close or notify the visible page
// windows, and the browser sign-in, go to PageWindowOpeners, which the
// window managers fill.
//
// UI thread only, like the bridge that calls it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "envelope/api_keys.h"
#include "http/http_worker.h"
#include "loginservice/downloads/nuv_downloader.h"
#include "loginservice/pagewnd/page_bridge.h"
#include "loginservice/pagewnd/web_view_window.h"
#include "loginservice/server/nuv_user_server.h"

namespace nuv_page {

// The window managers and the browser sign-in as the page keys need them.
class PageWindowOpeners {
 public:
  virtual ~PageWindowOpeners() = default;
  virtual void ShowLoginWnd(const WndRequest& request) = 0;
  virtual void ShowAccountWnd(const WndRequest& request) = 0;
  // True when the window was made.
  virtual bool CreateCustomWnd(const CustomWndRequest& request) = 0;
  virtual void CloseAllLoginWnds() = 0;
  // The event for every login, account and custom window.
  virtual void NotifyCustomEvent(const std::u16string& event, const std::u16string& message) = 0;
  // True when the browser was started for a sign-in that comes back to
  // `window` (a native id).
  virtual bool OpenBrowser(const std::u16string& url, const std::u16string& trace_id, const Json::Value& params,
                           const std::u16string& app_name, int64_t window, int expire_seconds) = 0;
  // The sign-in's hand-off to `window`; true with the page's answer when
  // accepted.
  virtual bool HandleBrowserCallback(uintptr_t kind, std::string_view data, int64_t window, std::u16string* text) = 0;
};

// Stands in while the service has no window managers: every request is
// logged, no window opens and no browser starts.
class NoPageWindowOpeners final : public PageWindowOpeners {
 public:
  void ShowLoginWnd(const WndRequest& request) override;
  void ShowAccountWnd(const WndRequest& request) override;
  bool CreateCustomWnd(const CustomWndRequest& request) override;
  void CloseAllLoginWnds() override {}
  void NotifyCustomEvent(const std::u16string&, const std::u16string&) override {}
  bool OpenBrowser(const std::u16string& url, const std::u16string& trace_id, const Json::Value& params,
                   const std::u16string& app_name, int64_t window, int expire_seconds) override;
  bool HandleBrowserCallback(uintptr_t, std::string_view, int64_t, std::u16string*) override { return false; }
};

class ServicePageServices final : public PageServices {
 public:
  struct Parts {
    NuvUserServer* server = nullptr;
    PageWindowOpeners* openers = nullptr;
    NuvDownloader* downloader = nullptr;
    httpworker::worker* http = nullptr;
    // The configured page host and account site (service_settings.h).
    std::function<std::u16string()> page_host;
    std::function<std::u16string()> account_site;
    std::function<AccountApiKeys()> keys;
  };
  // The process's: its user server, downloader and HTTP worker, the
  // current user's settings and keys, and `openers`.
  static Parts ProcessParts(PageWindowOpeners* openers);

  explicit ServicePageServices(Parts parts) : parts_(std::move(parts)) {}

  std::u16string PageHostUrl() override { return parts_.page_host(); }
  bool IsSignedIn() override { return parts_.server->IsLoggedIn(); }
  void RequestLogout(const std::u16string& app_name) override { parts_.server->RequestLogout(app_name); }
  void RequestUserInfo(const std::u16string& app_name) override { parts_.server->RequestUserInfo(app_name); }
  void RequestCookies() override { parts_.server->RequestCookies(parts_.account_site()); }
  void FiresLogin(const Json::Value& account) override { parts_.server->FiresLogin(account); }
  void FiresLogout(const std::u16string& app_name) override { parts_.server->FiresLogout(app_name); }
  void SendInfoToApp(const std::u16string& app_name, int code, const Json::Value& params) override {
    parts_.server->SendInfoToApp(app_name, code, params);
  }
  void BroadcastInfo(int code, const Json::Value& params) override { parts_.server->BroadcastInfo(code, params); }
  void SendWndEvent(const std::u16string& app_name, const WndEvent& event) override {
    parts_.server->SendWndEvent(app_name, event);
  }
  bool GetAppInfo(const std::u16string& app_name, std::u16string* channel, std::u16string* version) override;
  void ShowLoginWnd(const WndRequest& request) override { parts_.openers->ShowLoginWnd(request); }
  void ShowAccountWnd(const WndRequest& request) override { parts_.openers->ShowAccountWnd(request); }
  bool CreateCustomWnd(const CustomWndRequest& request) override { return parts_.openers->CreateCustomWnd(request); }
  void CloseAllLoginWnds() override { parts_.openers->CloseAllLoginWnds(); }
  void NotifyCustomEvent(const std::u16string& event, const std::u16string& message) override;
  bool OpenBrowser(const std::u16string& url, const std::u16string& trace_id, const Json::Value& params,
                   const std::u16string& app_name, int64_t window, int expire_seconds) override {
    return parts_.openers->OpenBrowser(url, trace_id, params, app_name, window, expire_seconds);
  }
  bool HandleBrowserCallback(uintptr_t kind, std::string_view data, int64_t window, std::u16string* text) override {
    return parts_.openers->HandleBrowserCallback(kind, data, window, text);
  }
  bool OpenUrl(const std::u16string& url) override;
  bool OpenFile(const std::u16string& path) override;
  void ShowInFolder(const std::u16string& path) override;
  std::u16string PickFolder(vq::win::Hwnd owner, const std::u16string& language) override;
  int StartDownload(const std::u16string& url, const std::u16string& target, vq::win::Hwnd page) override;
  int StartHttpRequest(const std::string& url, const std::string& resolve, const std::string& post_data,
                       httpworker::http_event* observer, std::weak_ptr<httpworker::weak> token) override;
  bool SignRequest(const Json::Value& request, Json::Value* out) override;
  bool OpenReply(const std::string& reply_text, Json::Value* out) override;
  Json::Value SystemInfo() override;

 private:
  Parts parts_;
};

// The environment of the service's page windows: `services` for their
// bridges, page views from `views` (null: no browser host), and the user
// server's set of page windows, which WM_PAGE_NOTIFY reaches.
WebWindowEnv ServiceWindowEnv(NuvUserServer& server, PageServices* services, PageViewFactory* views);

}  // namespace nuv_page
