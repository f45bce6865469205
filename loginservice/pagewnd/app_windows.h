// The visible page windows: one login window per client application, one
// account window for the service, one custom window per application and
// function name. They add their identity, their start-up size and place and
// their bookkeeping with the window managers to the web view window; each
// deletes itself when its window is destroyed.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "loginservice/pagewnd/web_view_window.h"
#include "loginservice/server/pipe_records.h"

namespace nuv_page {

// The window managers as the windows need them. Close* forget the window
// and close it; Remove* forget `window`, which is going away, unless another
// window has taken its place meanwhile.
class PageWindowManagers {
 public:
  virtual ~PageWindowManagers() = default;
  virtual void CloseLoginWnd(const std::u16string& app_name) = 0;
  virtual void CloseAccountWnd() = 0;
  virtual void CloseCustomWnd(const std::u16string& app_name, const std::u16string& func_name) = 0;
  virtual void RemoveLoginWnd(const std::u16string& app_name, vq::win::Hwnd window) = 0;
  virtual void RemoveAccountWnd(vq::win::Hwnd window) = 0;
  virtual void RemoveCustomWnd(const std::u16string& app_name, const std::u16string& func_name,
                               vq::win::Hwnd window) = 0;
};

// The shared part: start-up sizing at the window's DPI, centring in the
// work area of its monitor, identity and title.
class AppPageWindow : public WebViewWindow {
 public:
  void OnStartMessage(vq::win::Hwnd hwnd) override;
  void OnFinalMessage(vq::win::Hwnd hwnd) override;
  bool OnExtraInvoke(const std::u16string&, const Json::Value&) override { return false; }

 protected:
  // `language` is the one registered for the application; "en" when none.
  AppPageWindow(const WndRequest& request, const std::u16string& func_name, const std::u16string& language,
                WebWindowEnv env, PageWindowManagers* managers);
  virtual void RemoveFromManager(vq::win::Hwnd hwnd) = 0;
  PageWindowManagers* managers_;

 private:
  int64_t owner_;  // the requesting window's server id; 0: none
};

class NuvLoginWnd final : public AppPageWindow {
 public:
  NuvLoginWnd(const WndRequest& request, const std::u16string& language, WebWindowEnv env, PageWindowManagers* managers)
      : AppPageWindow(request, u"NuvLoginWnd", language, std::move(env), managers) {}
  void Close() override { managers_->CloseLoginWnd(params_.appName); }

 protected:
  const char16_t* ClassName() const override { return u"_NuvLsLoginWnd_Class_"; }
  void RemoveFromManager(vq::win::Hwnd hwnd) override { managers_->RemoveLoginWnd(params_.appName, hwnd); }
};

class NuvAccountWnd final : public AppPageWindow {
 public:
  NuvAccountWnd(const WndRequest& request, const std::u16string& language, WebWindowEnv env,
                PageWindowManagers* managers)
      : AppPageWindow(request, u"NuvAccountWnd", language, std::move(env), managers) {}
  void Close() override { managers_->CloseAccountWnd(); }

 protected:
  const char16_t* ClassName() const override { return u"_NuvLsAccountWnd_Class_"; }
  void RemoveFromManager(vq::win::Hwnd hwnd) override { managers_->RemoveAccountWnd(hwnd); }
};

class NuvCustomWnd final : public AppPageWindow {
 public:
  NuvCustomWnd(const CustomWndRequest& request, const std::u16string& language, WebWindowEnv env,
               PageWindowManagers* managers);
  void Close() override { managers_->CloseCustomWnd(params_.appName, params_.funcName); }
  // Stores the custom page's address (the request's URL with the
  // application's names and language) and creates the window.
  bool CreateWithPageUrl(const CustomWndRequest& request);

 protected:
  const char16_t* ClassName() const override { return u"_NuvLsCustomWnd_Class_"; }
  void RemoveFromManager(vq::win::Hwnd hwnd) override {
    managers_->RemoveCustomWnd(params_.appName, params_.funcName, hwnd);
  }
};

}  // namespace nuv_page
