// Recording stand-ins for the page window and the service, shared by the
// bridge's and the windows' tests.
#pragma once

#include <json/value.h>

#include <functional>
#include <string>
#include <vector>

#include "loginservice/pagewnd/page_bridge.h"
#include "platform/text/utf.h"

namespace nuv_page::testing {

inline constexpr char16_t kPageHost[] = u"http://127.0.0.1:8123";
inline constexpr char16_t kPageUrl[] = u"http://127.0.0.1:8123/login/index.html";

class RecordingWindow : public PageWindow {
 public:
  const std::u16string& AppName() const override { return app_name; }
  const std::u16string& AppGroup() const override { return app_group; }
  const std::u16string& FuncName() const override { return func_name; }
  const std::u16string& Language() const override { return language; }
  const std::u16string& PageUrl() const override { return page_url; }
  bool IsTopmost() const override { return topmost; }
  bool IsVisible() const override { return visible; }
  int64_t NativeId() const override { return native_id; }
  vq::win::Hwnd Handle() const override { return handle; }
  bool RunPageScript(const std::u16string& script, std::function<void()> = {}) override {
    scripts.push_back(script);
    return true;
  }
  void Close() override { effects.push_back("close"); }
  void StartMove() override { effects.push_back("startMove"); }
  void StopMove() override { effects.push_back("stopMove"); }
  void SetSize(int w, int h) override {
    width = w;
    height = h;
    effects.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
  }
  void GetSize(int* w, int* h) const override {
    *w = width;
    *h = height;
  }
  void ShowDevTools() override { effects.push_back("devtools"); }
  void SwitchVisible(bool v) override { effects.push_back(v ? "show" : "hide"); }
  bool OnExtraInvoke(const std::u16string&, const Json::Value&) override { return false; }

  std::u16string app_name = u"Vaultiq";
  std::u16string app_group;
  std::u16string func_name = u"NuvLoginWnd";
  std::u16string language = u"en";
  std::u16string page_url = kPageUrl;
  bool topmost = false;
  bool visible = true;
  int64_t native_id = 0x2a00007;
  vq::win::Hwnd handle{0x51};
  int width = 400;
  int height = 300;
  std::vector<std::u16string> scripts;
  std::vector<std::string> effects;
};

class RecordingServices : public PageServices {
 public:
  std::u16string PageHostUrl() override { return kPageHost; }
  bool IsSignedIn() override { return signed_in; }
  void RequestLogout(const std::u16string& app) override { Note("logout ", app); }
  void RequestUserInfo(const std::u16string& app) override { Note("userinfo ", app); }
  void RequestCookies() override { effects.push_back("cookies"); }
  void FiresLogin(const Json::Value& account) override {
    Note("login ", u"");
    login_account = account;
    signed_in = sign_in_on_login;
  }
  void FiresLogout(const std::u16string& app) override { Note("loggedout ", app); }
  void SendInfoToApp(const std::u16string& app, int code, const Json::Value&) override {
    Note("info " + std::to_string(code) + " ", app);
  }
  void BroadcastInfo(int code, const Json::Value&) override { effects.push_back("broadcast " + std::to_string(code)); }
  void SendWndEvent(const std::u16string& app, const WndEvent& event) override {
    Note("wndevent " + std::to_string(event.type) + " ", app + u" " + event.traceID);
  }
  bool GetAppInfo(const std::u16string& app, std::u16string* channel, std::u16string* version) override {
    Note("appinfo ", app);
    *channel = u"web";
    *version = u"8.1.0";
    return true;
  }
  void ShowLoginWnd(const WndRequest& request) override {
    Note("showlogin ", request.appName);
    last_request = request;
  }
  void ShowAccountWnd(const WndRequest& request) override {
    Note("showaccount ", request.appName);
    last_request = request;
  }
  bool CreateCustomWnd(const CustomWndRequest& request) override {
    Note("custom ", request.url + u" " + request.functionName);
    return custom_created;
  }
  void CloseAllLoginWnds() override { effects.push_back("closelogins"); }
  void NotifyCustomEvent(const std::u16string& event, const std::u16string& msg) override {
    Note("notify ", event + u" " + msg);
  }
  bool OpenBrowser(const std::u16string& url, const std::u16string&, const Json::Value&, const std::u16string&, int64_t,
                   int) override {
    Note("browser ", url);
    return true;
  }
  bool HandleBrowserCallback(uintptr_t kind, std::string_view data, int64_t, std::u16string* text) override {
    effects.push_back("callback " + std::to_string(kind) + " " + std::string(data));
    *text = browser_answer;
    return !browser_answer.empty();
  }
  bool OpenUrl(const std::u16string& url) override {
    Note("open ", url);
    return true;
  }
  bool OpenFile(const std::u16string& path) override {
    Note("openfile ", path);
    return true;
  }
  void ShowInFolder(const std::u16string& path) override { Note("showfolder ", path); }
  std::u16string PickFolder(vq::win::Hwnd owner, const std::u16string&) override {
    picker_owner = owner;
    return picked_folder;
  }
  int StartDownload(const std::u16string& url, const std::u16string& target, vq::win::Hwnd) override {
    Note("download ", url + u" " + target);
    return download_id;
  }
  int StartHttpRequest(const std::string& url, const std::string& resolve, const std::string& post,
                       httpworker::http_event*, std::weak_ptr<httpworker::weak>) override {
    effects.push_back("http " + url + " " + resolve + " " + post);
    return http_id;
  }
  bool SignRequest(const Json::Value& request, Json::Value* out) override {
    (*out)["signed"] = request["method"];
    return sign_ok;
  }
  bool OpenReply(const std::string& text, Json::Value* out) override {
    (*out)["opened"] = text;
    return open_ok;
  }
  Json::Value SystemInfo() override {
    Json::Value info;
    info["arch"] = "x64";
    return info;
  }

  void Note(const std::string& what, const std::u16string& text) { effects.push_back(what + vq::text::to_utf8(text)); }

  bool signed_in = false;
  bool sign_in_on_login = true;
  bool custom_created = true;
  bool sign_ok = true;
  bool open_ok = true;
  int download_id = 7;
  int http_id = 11;
  std::u16string picked_folder;
  std::u16string browser_answer;  // empty: hand-offs are refused
  vq::win::Hwnd picker_owner;
  Json::Value login_account;
  WndRequest last_request;
  std::vector<std::string> effects;
};

}  // namespace nuv_page::testing
