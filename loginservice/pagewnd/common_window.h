// The hidden common page, which runs the account logic of the service. The
// page registers its callbacks through the bridge ("IntlCommonRegister..."
// keys); the user server then asks it, through them, to fetch the user,
// sign out, open the login, account and custom windows and record usage
// events, and the page reports the user back ("IntlCommonNotifyUserInfo").
// The window also refreshes the user hourly while someone is signed in,
// holds the service's idle-exit timer, fetches the account site's cookies
// and loads its page again when the network comes back.
//
// A window request gets one answer: from the page (it opens the window, or
// says the user is signed in already) or, when its script is lost on the way,
// window 0 as for a page that is not ready, whichever comes first; the other
// is dropped. A script reaches the page at least once (one a dying host ran
// without confirming runs again in the next), so the page may answer a
// request twice, or after its loss was told.
//
// UI thread only. The user server owns it; its window lives until the
// object goes (the page cannot close it).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "loginservice/pagewnd/web_view_window.h"
#include "loginservice/server/common_page.h"
#include "platform/net/network_watcher.h"

class NuvUserServer;

namespace nuv_page {

inline constexpr uintptr_t kUserInfoTimerId = 1000;
inline constexpr uint32_t kUserInfoRefreshMs = 3600000;
inline constexpr uint32_t WM_NETWORK_AVAILABLE = 2026;
// The name the service's own requests for the user carry.
inline constexpr char16_t kServiceAppName[] = u"IntlLoginServer";

struct Cookie {
  std::u16string name, value, domain, path, expires;
  bool secure = false;
  bool http_only = false;
};
// Asks for a site's cookies; `done` runs once on the UI thread, with false
// when the answer failed.
using CookieFetch =
    std::function<void(const std::u16string& url, std::function<void(bool ok, std::vector<Cookie> cookies)> done)>;
// The browser host's cookies (none to ask without a host).
CookieFetch HostCookieFetch();

// The services the common page's bridge uses (common_window.cpp): the rest
// of the service, but each window request the page was handed is answered
// once. Held ahead of the window's base, which hands them to its bridge.
class WindowAnswers;
class OnceAnsweredRequests {
 protected:
  explicit OnceAnsweredRequests(PageServices* services);
  ~OnceAnsweredRequests();
  std::unique_ptr<WindowAnswers> answers_;
};

class NuvCommonWnd final : private OnceAnsweredRequests, public WebViewWindow, public CommonPage {
 public:
  // `network` may be null (no reload when the network returns).
  NuvCommonWnd(WebWindowEnv env, NuvUserServer& server, CookieFetch cookies,
               std::unique_ptr<vq::platform::NetworkWatcher> network);
  ~NuvCommonWnd() override;

  // Makes the hidden window on the common page's address; false when it
  // could not be made.
  bool Create(const std::u16string& url);

  // CommonPage
  void GetUserInfo(const std::u16string& app_name) override;
  void Logout(const std::u16string& app_name) override;
  void ShowLoginWnd(const WndRequest& request) override;
  void ShowAccountWnd(const WndRequest& request) override;
  void ShowCustomWnd(const CustomWndRequest& request, int wnd_id) override;
  void TrackEvent(int event, const std::u16string& params) override;
  void GetCookie(const std::u16string& url) override;
  void DeliverCustomEvent(const std::u16string& event, const std::u16string& message) override {
    bridge().DeliverCustomEvent(event, message);
  }
  void SetIdleExitTimer(bool start, bool long_delay) override;

  // WebViewWindow
  bool OnExtraInvoke(const std::u16string& key, const Json::Value& args) override;
  vq::win::LResult HandleMessage(uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam,
                                 bool& handled) override;
  void OnStartMessage(vq::win::Hwnd hwnd) override;
  void OnFinalMessage(vq::win::Hwnd hwnd) override;
  void Close() override {}

 protected:
  const char16_t* ClassName() const override { return u"_NuvLsCustomWnd_Class_"; }

 private:
  // The page's callback with `object`; false (nothing sent) without one.
  // `on_lost` as PageBridge::Answer's.
  bool CallBack(const std::u16string& callback, const Json::Value& object, std::function<void()> on_lost = {});
  struct WindowAsk;
  void AskForWindow(const WindowAsk& ask, int64_t owner, bool topmost, const std::u16string& trace_id,
                    const std::u16string& app_name, const std::u16string& app_group, const std::u16string& url_append,
                    const Json::Value& extra);

  NuvUserServer& server_;
  CookieFetch cookies_;
  std::unique_ptr<vq::platform::NetworkWatcher> network_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::u16string logout_callback_;
  std::u16string track_callback_;
  std::u16string user_info_callback_;
  std::u16string login_callback_;
  std::u16string custom_callback_;
  std::u16string account_callback_;
};

}  // namespace nuv_page
