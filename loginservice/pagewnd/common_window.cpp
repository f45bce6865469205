#include "loginservice/pagewnd/common_window.h"

#include <json/writer.h>

#include <deque>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "common/log_rate_limit.h"
#include "common/log_writer.h"
#include "loginservice/server/nuv_user_server.h"
#include "loginservice/server/unready_common_page.h"
#include "loginservice/webview/cookie_query.h"
#include "loginservice/webview/page_host_client.h"
#include "platform/text/utf.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_timer.h"

namespace nuv_page {
namespace {

using namespace vq::win;
using vq::text::from_utf8;
using vq::text::to_utf8;

WebWndParams CommonParams() {
  WebWndParams params;
  params.funcName = u"NuvCommonWnd";
  return params;
}

std::u16string CallbackName(const Json::Value& args) {
  const Json::Value& name = args["callbackName"];
  return name.isString() ? from_utf8(name.asString()) : std::u16string();
}

// Hears the host's answer and hands it on; a reference holder of the
// operation, which drops it after the one call.
class CookieContinuation final : public YY::Base::Memory::RefValue,
                                 public YY::Base::Threading::AsyncOperationCompletedHandler<Webarbor::CookieList> {
 public:
  explicit CookieContinuation(std::function<void(bool, std::vector<Cookie>)> done) : done_(std::move(done)) {}
  void OnCompleted(Webarbor::CookieOperation* operation, YY::Base::Threading::AsyncStatus status) override {
    std::vector<Cookie> cookies;
    if (status != YY::Base::Threading::AsyncStatus::Completed) {
      done_(false, {});
      return;
    }
    for (const Webarbor::CookieItem& item : operation->GetResults()) {
      cookies.push_back({item.name.ToString(), item.value.ToString(), item.domain.ToString(), item.path.ToString(),
                         item.expires.ToString(), item.secure, item.httponly});
    }
    done_(true, std::move(cookies));
  }
  void AddHandlerRef() override { AddRef(); }
  void ReleaseHandlerRef() override { Release(); }

 private:
  std::function<void(bool, std::vector<Cookie>)> done_;
};

}  // namespace

// Requests are kept by type, application and trace id, the oldest forgotten
// past the bound: far more than a page has waiting, and one forgotten is at
// worst answered twice.
class WindowAnswers final : public PageServices {
 public:
  static constexpr size_t kMaxKept = 256;

  explicit WindowAnswers(PageServices* services) : services_(services) {}

  // The page was handed the request; a trace id asked for again is a new
  // request.
  void Asked(int type, const std::u16string& app_name, const std::u16string& trace_id) {
    if (trace_id.empty())
      return;
    Key key{type, app_name, trace_id};
    if (const auto found = answered_.find(key); found != answered_.end()) {
      found->second = false;
      return;
    }
    answered_.emplace(key, false);
    order_.push_back(std::move(key));
    if (order_.size() > kMaxKept) {
      answered_.erase(order_.front());
      order_.pop_front();
    }
  }
  // False when the request was answered already: this answer is dropped.
  bool TakeAnswer(int type, const std::u16string& app_name, const std::u16string& trace_id) {
    const auto found = answered_.find(Key{type, app_name, trace_id});
    if (found == answered_.end())
      return true;  // not one the page was handed
    if (!found->second) {
      found->second = true;
      return true;
    }
    static LogRateLimit dropped(u"second answers to a window request");
    if (dropped.Allow())
      WriteLog(kLogWarn, u"NuvCommonWnd", __LINE__,
               u"[NuvCommonWnd]A window request of type %d with traceID[%s] "
               u"was answered already: the page's answer is dropped",
               type, trace_id);
    return false;
  }

  // The page's answers to window requests.
  void SendWndEvent(const std::u16string& app_name, const WndEvent& event) override {
    if (TakeAnswer(event.type, app_name, event.traceID))
      services_->SendWndEvent(app_name, event);
  }
  void ShowLoginWnd(const WndRequest& request) override {
    if (TakeAnswer(kWndEventLogin, request.appName, request.traceID))
      services_->ShowLoginWnd(request);
  }
  void ShowAccountWnd(const WndRequest& request) override {
    if (TakeAnswer(kWndEventAccount, request.appName, request.traceID))
      services_->ShowAccountWnd(request);
  }
  bool CreateCustomWnd(const CustomWndRequest& request) override {
    return TakeAnswer(kWndEventCustom, request.appName, request.traceID) && services_->CreateCustomWnd(request);
  }

  // The rest as the service has them.
  std::u16string PageHostUrl() override { return services_->PageHostUrl(); }
  bool IsSignedIn() override { return services_->IsSignedIn(); }
  void RequestLogout(const std::u16string& app_name) override { services_->RequestLogout(app_name); }
  void RequestUserInfo(const std::u16string& app_name) override { services_->RequestUserInfo(app_name); }
  void RequestCookies() override { services_->RequestCookies(); }
  void FiresLogin(const Json::Value& account) override { services_->FiresLogin(account); }
  void FiresLogout(const std::u16string& app_name) override { services_->FiresLogout(app_name); }
  void SendInfoToApp(const std::u16string& app_name, int code, const Json::Value& params) override {
    services_->SendInfoToApp(app_name, code, params);
  }
  void BroadcastInfo(int code, const Json::Value& params) override { services_->BroadcastInfo(code, params); }
  bool GetAppInfo(const std::u16string& app_name, std::u16string* channel, std::u16string* version) override {
    return services_->GetAppInfo(app_name, channel, version);
  }
  void CloseAllLoginWnds() override { services_->CloseAllLoginWnds(); }
  void NotifyCustomEvent(const std::u16string& event, const std::u16string& message) override {
    services_->NotifyCustomEvent(event, message);
  }
  bool OpenBrowser(const std::u16string& url, const std::u16string& trace_id, const Json::Value& params,
                   const std::u16string& app_name, int64_t window, int expire_seconds) override {
    return services_->OpenBrowser(url, trace_id, params, app_name, window, expire_seconds);
  }
  bool HandleBrowserCallback(uintptr_t kind, std::string_view data, int64_t window, std::u16string* text) override {
    return services_->HandleBrowserCallback(kind, data, window, text);
  }
  bool OpenUrl(const std::u16string& url) override { return services_->OpenUrl(url); }
  bool OpenFile(const std::u16string& path) override { return services_->OpenFile(path); }
  void ShowInFolder(const std::u16string& path) override { services_->ShowInFolder(path); }
  std::u16string PickFolder(Hwnd owner, const std::u16string& language) override {
    return services_->PickFolder(owner, language);
  }
  int StartDownload(const std::u16string& url, const std::u16string& target, Hwnd page) override {
    return services_->StartDownload(url, target, page);
  }
  int StartHttpRequest(const std::string& url, const std::string& resolve, const std::string& post_data,
                       httpworker::http_event* observer, std::weak_ptr<httpworker::weak> token) override {
    return services_->StartHttpRequest(url, resolve, post_data, observer, std::move(token));
  }
  bool SignRequest(const Json::Value& request, Json::Value* out) override {
    return services_->SignRequest(request, out);
  }
  bool OpenReply(const std::string& reply_text, Json::Value* out) override {
    return services_->OpenReply(reply_text, out);
  }
  Json::Value SystemInfo() override { return services_->SystemInfo(); }

 private:
  using Key = std::tuple<int, std::u16string, std::u16string>;
  PageServices* services_;
  std::map<Key, bool> answered_;  // whether each kept request was answered
  std::deque<Key> order_;         // the kept requests, oldest first
};

OnceAnsweredRequests::OnceAnsweredRequests(PageServices* services)
    : answers_(services ? std::make_unique<WindowAnswers>(services) : nullptr) {}
OnceAnsweredRequests::~OnceAnsweredRequests() = default;

namespace {

// The window's environment with the answers in the services' place.
WebWindowEnv WithAnswers(WebWindowEnv env, WindowAnswers* answers) {
  if (answers)
    env.services = answers;
  return env;
}

}  // namespace

CookieFetch HostCookieFetch() {
  return [](const std::u16string& url, std::function<void(bool, std::vector<Cookie>)> done) {
    const YY::Base::Memory::RefPtr<Webarbor::WebViewManger> manager = Nuv::GetWebViewManger();
    YY::Base::Memory::RefPtr<Webarbor::CookieOperation> operation;
    if (manager)
      operation = manager->GetCookieEx(url);
    if (!operation) {
      done(false, {});
      return;
    }
    // The manager's thread is this one: the answer comes back here.
    operation->AddCompletedHandler(YY::Base::Memory::MakeRefPtr<CookieContinuation>(std::move(done)).Get());
  };
}

NuvCommonWnd::NuvCommonWnd(WebWindowEnv env, NuvUserServer& server, CookieFetch cookies,
                           std::unique_ptr<vq::platform::NetworkWatcher> network)
    : OnceAnsweredRequests(env.services),
      WebViewWindow(CommonParams(), WithAnswers(std::move(env), answers_.get())),
      server_(server),
      cookies_(std::move(cookies)),
      network_(std::move(network)) {}

NuvCommonWnd::~NuvCommonWnd() {
  *alive_ = false;
  if (hwnd_ && is_window(hwnd_))
    destroy_window(hwnd_);
}

bool NuvCommonWnd::Create(const std::u16string& url) {
  SetPageUrl(url);
  if (!CreateFromLayout(false))
    return false;
  show_window(hwnd_, SW_HIDE);
  return true;
}

bool NuvCommonWnd::CallBack(const std::u16string& callback, const Json::Value& object, std::function<void()> on_lost) {
  return !callback.empty() && bridge().Answer(callback, object, std::move(on_lost));
}

void NuvCommonWnd::GetUserInfo(const std::u16string& app_name) {
  const char16_t* source = u"NuvCommonWnd::GetUserInfo";
  if (app_name.empty()) {
    AnswerPageRequestFailed(server_, source, u"[%s]appName is empty!", app_name, {}, -1);
    return;
  }
  Json::Value object;
  object["appName"] = to_utf8(app_name);
  object["code"] = 0;
  if (!CallBack(user_info_callback_, object)) {
    AnswerPageRequestFailed(server_, source, u"[%s]executeGetUserInfoCallback not ready!", app_name, {}, -1);
    return;
  }
  // Every fetch starts the hour again.
  set_timer(hwnd_, kUserInfoTimerId, kUserInfoRefreshMs, nullptr);
}

void NuvCommonWnd::Logout(const std::u16string& app_name) {
  const char16_t* source = u"NuvCommonWnd::Logout";
  if (app_name.empty()) {
    AnswerPageRequestFailed(server_, source, u"[%s]appName is empty!", app_name, {}, -1);
    return;
  }
  Json::Value object;
  object["appName"] = to_utf8(app_name);
  object["code"] = 0;
  if (!CallBack(logout_callback_, object))
    AnswerPageRequestFailed(server_, source, u"[%s]executeLogoutCallback not ready!", app_name, {}, -1);
}

// A window request for the page: the request's fields, or window 0 with the
// reason to the asking application when the page cannot take it.
struct NuvCommonWnd::WindowAsk {
  const char16_t* source;
  const std::u16string& callback;
  const char16_t* not_ready;
  int type;
};

void NuvCommonWnd::AskForWindow(const WindowAsk& ask, int64_t owner, bool topmost, const std::u16string& trace_id,
                                const std::u16string& app_name, const std::u16string& app_group,
                                const std::u16string& url_append, const Json::Value& extra) {
  if (app_name.empty()) {
    AnswerPageRequestFailed(server_, ask.source, u"[%s]appName is empty!", app_name, trace_id, ask.type);
    return;
  }
  Json::Value object = extra;
  object["hWnd"] = static_cast<Json::Int64>(owner);
  object["topmost"] = topmost;
  object["traceID"] = to_utf8(trace_id);
  object["appName"] = to_utf8(app_name);
  object["appGroup"] = to_utf8(app_group);
  object["urlAppend"] = to_utf8(url_append);
  object["code"] = 0;
  // A script that never reaches the page (its host lost for good, past a
  // bound, its page failed to load) is answered as a page that is not ready,
  // once that is known, unless the page answered first.
  auto lost = [this, alive = std::weak_ptr<bool>(alive_), source = ask.source, not_ready = ask.not_ready,
               type = ask.type, app_name, trace_id] {
    const std::shared_ptr<bool> window = alive.lock();
    if (window && *window && (!answers_ || answers_->TakeAnswer(type, app_name, trace_id)))
      AnswerPageRequestFailed(server_, source, not_ready, app_name, trace_id, type);
  };
  if (!CallBack(ask.callback, object, std::move(lost))) {
    AnswerPageRequestFailed(server_, ask.source, ask.not_ready, app_name, trace_id, ask.type);
    return;
  }
  if (answers_)
    answers_->Asked(ask.type, app_name, trace_id);
}

void NuvCommonWnd::ShowLoginWnd(const WndRequest& r) {
  AskForWindow(
      {u"NuvCommonWnd::ShowLoginWnd", login_callback_, u"[%s]executeShowLoginWndCallback not ready!", kWndEventLogin},
      r.hWnd, r.topmost, r.traceID, r.appName, r.appGroup, r.urlAppend, Json::Value(Json::objectValue));
}

void NuvCommonWnd::ShowAccountWnd(const WndRequest& r) {
  AskForWindow({u"NuvCommonWnd::ShowAccountWnd", account_callback_, u"[%s]Callback not ready!", kWndEventAccount},
               r.hWnd, r.topmost, r.traceID, r.appName, r.appGroup, r.urlAppend, Json::Value(Json::objectValue));
}

void NuvCommonWnd::ShowCustomWnd(const CustomWndRequest& r, int wnd_id) {
  Json::Value extra;
  extra["wndID"] = wnd_id;
  AskForWindow({u"NuvCommonWnd::ShowCustomWnd", custom_callback_, u"[%s]executeShowCustomWndCallback not ready!",
                kWndEventCustom},
               r.hWnd, r.topmost, r.traceID, r.appName, r.appGroup, r.urlAppend, extra);
}

void NuvCommonWnd::TrackEvent(int event, const std::u16string& params) {
  Json::Value object;
  object["code"] = 0;
  object["params"] = to_utf8(params);
  object["event"] = event;
  if (!CallBack(track_callback_, object))
    AnswerPageRequestFailed(server_, u"NuvCommonWnd::TrackEvent", u"[%s]executeTrackEventCallback not ready!", {}, {},
                            -1);
}

void NuvCommonWnd::GetCookie(const std::u16string& url) {
  const auto failed = [] { WriteLog(kLogError, u"NuvCommonWnd::GetCookie", __LINE__, u"GetCookies failed"); };
  if (!cookies_) {
    failed();
    return;
  }
  cookies_(url, [this, alive = std::weak_ptr<bool>(alive_), failed](bool ok, const std::vector<Cookie>& cookies) {
    if (alive.expired())
      return;
    if (!ok) {
      failed();
      return;
    }
    Json::Value list(Json::arrayValue);
    for (const Cookie& cookie : cookies) {
      Json::Value item;
      item["Name"] = to_utf8(cookie.name);
      item["Value"] = to_utf8(cookie.value);
      item["Domain"] = to_utf8(cookie.domain);
      item["Path"] = to_utf8(cookie.path);
      item["Expires"] = to_utf8(cookie.expires);
      item["Secure"] = cookie.secure;
      item["HttpOnly"] = cookie.http_only;
      list.append(item);
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    server_.SetCookies(from_utf8(Json::writeString(writer, list)));
  });
}

void NuvCommonWnd::SetIdleExitTimer(bool start, bool long_delay) {
  if (!hwnd_)
    return;
  if (start)
    set_timer(hwnd_, kIdleExitTimerId, long_delay ? kIdleExitLongMs : kIdleExitShortMs, nullptr);
  else
    kill_timer(hwnd_, kIdleExitTimerId);
}

bool NuvCommonWnd::OnExtraInvoke(const std::u16string& key, const Json::Value& args) {
  if (key.empty() || !args.isObject())
    return false;
  const std::u16string callback = CallbackName(args);
  const auto is = [&key](const char16_t* name) { return vq::text::equals_ignore_case(key, name); };
  if (is(u"IntlCommonNotifyUserInfo")) {
    server_.FiresUserInfo(args);
    Json::Value answer;
    answer["code"] = 0;
    bridge().Answer(callback, answer);
  } else if (is(u"IntlCommonRegisterLogout")) {
    logout_callback_ = callback;
  } else if (is(u"IntlCommonRegisterTrackEvent")) {
    track_callback_ = callback;
  } else if (is(u"IntlCommonRegisterShowLoginWnd")) {
    login_callback_ = callback;
  } else if (is(u"IntlCommonRegisterShowCustomWnd")) {
    custom_callback_ = callback;
  } else if (is(u"IntlCommonRegisterShowAccountWnd")) {
    account_callback_ = callback;
  } else if (is(u"IntlCommonRegisterGetUserInfo")) {
    user_info_callback_ = callback;
    GetUserInfo(kServiceAppName);
  } else {
    return false;
  }
  return true;
}

LResult NuvCommonWnd::HandleMessage(uint32_t message, WParam wparam, LParam lparam, bool& handled) {
  if (message == WM_TIMER && wparam == kUserInfoTimerId) {
    if (server_.IsLoggedIn())
      GetUserInfo(kServiceAppName);
    handled = true;
    return 0;
  }
  if (message == WM_TIMER && wparam == kIdleExitTimerId) {
    kill_timer(hwnd_, kIdleExitTimerId);
    handled = true;
    server_.QuitWhenIdle();
    return 0;
  }
  if (message == WM_NETWORK_AVAILABLE) {
    if (state() != kStatePage)
      ReloadPage();
    handled = true;
    return 0;
  }
  return WebViewWindow::HandleMessage(message, wparam, lparam, handled);
}

void NuvCommonWnd::OnStartMessage(Hwnd hwnd) {
  WebViewWindow::OnStartMessage(hwnd);
  if (network_) {
    const bool watching = network_->Start([hwnd](vq::platform::Connectivity connectivity) {
      // Only the way back to the Internet: a local network alone loads no page.
      if (connectivity == vq::platform::Connectivity::full)
        post_message(hwnd, WM_NETWORK_AVAILABLE, 0, 0);
    });
    if (!watching)
      network_.reset();
  }
}

void NuvCommonWnd::OnFinalMessage(Hwnd hwnd) {
  // Its reports stop before the window goes.
  network_.reset();
  WebViewWindow::OnFinalMessage(hwnd);
}

}  // namespace nuv_page
