// The managers of the account service's visible page windows. NuvWndManager
// keeps one login window per client application and the one account window
// that every application shares; NuvCustomWndManager keeps one custom window
// per application and function name. They make, reuse, show and close the
// windows and answer each request with the window's server id (0 when no
// window came), as the window answer the asking application waits for.
//
// AccountWindows puts both together for the rest of the service: the
// windows' bookkeeping (PageWindowManagers), the page keys that open windows
// (PageWindowOpeners) and the user server's closing and custom windows
// (AppWindowManagers).
//
// UI thread only. The windows delete themselves; a manager only forgets a
// window when it is destroyed or when the manager closes it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/log_rate_limit.h"
#include "loginservice/pagewnd/app_windows.h"
#include "loginservice/pagewnd/browser_sign_in.h"
#include "loginservice/pagewnd/service_page_services.h"
#include "loginservice/server/common_page.h"
#include "userpipe/pipe_records.h"

namespace nuv_page {

// What the managers take from the running service.
struct WindowManagerEnv {
  WebWindowEnv windows;  // its services carry the window answers
  // The registered application's language ("en" when none) and channel.
  std::function<std::u16string(const std::u16string& app_name)> app_language;
  std::function<std::u16string(const std::u16string& app_name)> app_channel;
  // The login and account pages' addresses with their first parameter.
  std::function<std::u16string()> login_page;
  std::function<std::u16string()> account_page;
  // The id a window is answered with; the display's id of it by default.
  std::function<int64_t(vq::win::Hwnd)> window_id;
};

// The service's: its user server, settings and display.
WindowManagerEnv ServiceWindowManagerEnv(NuvUserServer& server, WebWindowEnv windows);

class NuvWndManager {
 public:
  // `windows` is what the windows call back when they close and go.
  NuvWndManager(const WindowManagerEnv* env, PageWindowManagers* windows) : env_(env), windows_(windows) {}
  NuvWndManager(const NuvWndManager&) = delete;
  NuvWndManager& operator=(const NuvWndManager&) = delete;

  // Shows (reusing and navigating a kept window) and answers.
  void ShowLoginWnd(const WndRequest& request);
  void ShowAccountWnd(const WndRequest& request);
  // The account window and the application's login window.
  void CloseAppWindows(const std::u16string& app_name);
  // The account window and every login window.
  void CloseAllWindows();
  void CloseAllLoginWnds();
  void CloseLoginWnd(const std::u16string& app_name);
  void CloseAccountWnd();
  // Only while `window` is the one kept: a window closed and replaced goes
  // after its successor was made.
  void RemoveLoginWnd(const std::u16string& app_name, vq::win::Hwnd window);
  void RemoveAccountWnd(vq::win::Hwnd window);
  void NotifyCustomEvent(const std::u16string& event, const std::u16string& message);

  // The kept windows that exist; null when none.
  NuvLoginWnd* LoginWnd(const std::u16string& app_name) const;
  NuvAccountWnd* AccountWnd() const;
  std::vector<vq::win::Hwnd> Handles() const;

 private:
  template <class Window>
  using Kept = std::pair<Window*, vq::win::Hwnd>;
  std::u16string PageUrl(const std::u16string& page, const WndRequest& request, bool with_channel) const;
  void Answer(const std::u16string& app_name, const std::u16string& trace_id, int type, vq::win::Hwnd window) const;

  const WindowManagerEnv* env_;
  PageWindowManagers* windows_;
  std::map<std::u16string, Kept<NuvLoginWnd>> login_;
  std::optional<Kept<NuvAccountWnd>> account_;
};

class NuvCustomWndManager {
 public:
  // Any client of the service's pipe, and any account page, asks for custom
  // windows by names of its choosing, so both bounds hold whatever it asks.
  // The most custom windows kept at once, over every application: a client
  // may name any application, so a bound per name would bound no client;
  // and each window is a view of the browser host, which serves the service
  // 64 in all, so half stay free for the login, account and common pages.
  static constexpr size_t kMaxCustomWindows = 32;
  // The longest application or function name (UTF-8 bytes): the bound a
  // registration holds the same names to.
  static constexpr size_t kMaxCustomNameBytes = roro_vov_ozo::kMaxAppInfoTextBytes;

  NuvCustomWndManager(const WindowManagerEnv* env, PageWindowManagers* windows) : env_(env), windows_(windows) {}
  NuvCustomWndManager(const NuvCustomWndManager&) = delete;
  NuvCustomWndManager& operator=(const NuvCustomWndManager&) = delete;

  // True when a window was made; a kept window of the same application and
  // function is closed and replaced. A request without both names, with a
  // name past kMaxCustomNameBytes, or for a new pair while kMaxCustomWindows
  // are kept makes nothing (logged, rate-limited). Answered when the request
  // has a trace id, with no window when none was made.
  bool CreateCustomWnd(const CustomWndRequest& request);
  // Every custom window of the application, its name ignoring case.
  void CloseAppWindows(const std::u16string& app_name);
  // Every custom window, of any application.
  void CloseAllWindows();
  void CloseCustomWnd(const std::u16string& app_name, const std::u16string& func_name);
  void RemoveCustomWnd(const std::u16string& app_name, const std::u16string& func_name, vq::win::Hwnd window);
  void NotifyCustomEvent(const std::u16string& event, const std::u16string& message);

  NuvCustomWnd* CustomWnd(const std::u16string& app_name, const std::u16string& func_name) const;
  // The kept windows' handles.
  std::vector<vq::win::Hwnd> Handles() const;

 private:
  // Posts WM_CLOSE to the windows of every application `closing` names.
  void CloseWhere(const std::function<bool(const std::u16string& app_name)>& closing);
  // Whether the request, named, stays within the bounds; logs when not.
  bool WithinBounds(const CustomWndRequest& request);
  size_t KeptCount() const;

  const WindowManagerEnv* env_;
  PageWindowManagers* windows_;
  std::map<std::u16string, std::map<std::u16string, std::pair<NuvCustomWnd*, vq::win::Hwnd>>> custom_;
  LogRateLimit refused_log_{u"refused custom windows"};
};

class AccountWindows final : public PageWindowManagers, public PageWindowOpeners {
 public:
  // `browser` serves the browser sign-in.
  AccountWindows(WindowManagerEnv env, NuvBrowserManager* browser)
      : env_(std::move(env)), browser_(browser), windows_(&env_, this), custom_(&env_, this) {}

  NuvWndManager& windows() { return windows_; }
  NuvCustomWndManager& custom() { return custom_; }
  // The user server's view of both managers; they must outlive it.
  std::unique_ptr<AppWindowManagers> ForUserServer();
  // Destroys every kept window now (the service is ending).
  void DestroyAll();

  // PageWindowManagers
  void CloseLoginWnd(const std::u16string& app_name) override { windows_.CloseLoginWnd(app_name); }
  void CloseAccountWnd() override { windows_.CloseAccountWnd(); }
  void CloseCustomWnd(const std::u16string& app_name, const std::u16string& func_name) override {
    custom_.CloseCustomWnd(app_name, func_name);
  }
  void RemoveLoginWnd(const std::u16string& app_name, vq::win::Hwnd window) override {
    windows_.RemoveLoginWnd(app_name, window);
  }
  void RemoveAccountWnd(vq::win::Hwnd window) override { windows_.RemoveAccountWnd(window); }
  void RemoveCustomWnd(const std::u16string& app_name, const std::u16string& func_name, vq::win::Hwnd window) override {
    custom_.RemoveCustomWnd(app_name, func_name, window);
  }

  // PageWindowOpeners
  void ShowLoginWnd(const WndRequest& request) override { windows_.ShowLoginWnd(request); }
  void ShowAccountWnd(const WndRequest& request) override { windows_.ShowAccountWnd(request); }
  bool CreateCustomWnd(const CustomWndRequest& request) override { return custom_.CreateCustomWnd(request); }
  void CloseAllLoginWnds() override { windows_.CloseAllLoginWnds(); }
  void NotifyCustomEvent(const std::u16string& event, const std::u16string& message) override {
    windows_.NotifyCustomEvent(event, message);
    custom_.NotifyCustomEvent(event, message);
  }
  bool OpenBrowser(const std::u16string& url, const std::u16string& trace_id, const Json::Value& params,
                   const std::u16string& app_name, int64_t window, int expire_seconds) override {
    return browser_->OpenBrowser(url, trace_id, params, app_name, window, expire_seconds);
  }
  bool HandleBrowserCallback(uintptr_t kind, std::string_view data, int64_t window, std::u16string* text) override {
    return browser_->HandleCallback(kind, data, window, text);
  }

 private:
  WindowManagerEnv env_;
  NuvBrowserManager* browser_;
  NuvWndManager windows_;
  NuvCustomWndManager custom_;
};

}  // namespace nuv_page
