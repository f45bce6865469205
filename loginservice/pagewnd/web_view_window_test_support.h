// A recording page view and its factory, and the service's skin on a
// headless desktop, for the page windows' tests.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "loginservice/pagewnd/app_windows.h"
#include "loginservice/pagewnd/web_view_window.h"
#include "platform/text/utf.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/window.h"
#include "zuruva/core/framework.h"
#include "zuruva/testing/test_support.h"

namespace nuv_page::testing {

using vq::text::to_utf8;
using vq::win::Hwnd;

// Records what the window asks of its page view.
struct ViewLog {
  std::vector<std::string> calls;
  int created = 0;
  bool parent_visible = false;  // at the last creation
  std::u16string last_url;
  // Each script's `on_lost`, in order (empty when it had none): a test runs
  // one to lose its script.
  std::vector<std::function<void()>> on_lost;
};

class FakeView : public PageView {
 public:
  explicit FakeView(ViewLog* log) : log_(log) {}
  void Navigate(const std::u16string& url) override { Note("Navigate " + to_utf8(url)); }
  void ExecScriptEx(const std::u16string& script, bool flag, std::function<void()> on_lost = {}) override {
    Note("ExecScriptEx " + to_utf8(script) + (flag ? " 1" : " 0"));
    log_->on_lost.push_back(std::move(on_lost));
  }
  void Refresh() override { Note("Refresh"); }
  void ShowBrowser(bool show) override { Note(show ? "ShowBrowser 1" : "ShowBrowser 0"); }
  void ShowDevTools() override { Note("ShowDevTools"); }
  void UpdatePosition(int32_t x, int32_t y, int32_t w, int32_t h) override {
    Note("UpdatePosition " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
         std::to_string(h));
  }
  void Close() override { Note("Close"); }

 private:
  void Note(std::string call) { log_->calls.push_back(std::move(call)); }
  ViewLog* log_;
};

class FakeFactory : public PageViewFactory {
 public:
  std::unique_ptr<PageView> CreateView(Hwnd parent, const std::u16string& url, WebViewWindow*) override {
    ++log.created;
    log.parent_visible = vq::win::is_window_visible(parent);
    log.last_url = url;
    log.calls.push_back("Create " + to_utf8(url));
    return std::make_unique<FakeView>(&log);
  }
  ViewLog log;
};

// Records what the windows ask of their managers.
class RecordingManagers : public PageWindowManagers {
 public:
  void CloseLoginWnd(const std::u16string& app) override { Note("closeLogin ", app); }
  void CloseAccountWnd() override { Note("closeAccount", u""); }
  void CloseCustomWnd(const std::u16string& app, const std::u16string& func) override {
    Note("closeCustom ", app + u" " + func);
  }
  void RemoveLoginWnd(const std::u16string& app, Hwnd) override { Note("removeLogin ", app); }
  void RemoveAccountWnd(Hwnd) override { Note("removeAccount", u""); }
  void RemoveCustomWnd(const std::u16string& app, const std::u16string& func, Hwnd) override {
    Note("removeCustom ", app + u" " + func);
  }
  void Note(const std::string& what, const std::u16string& text) { calls.push_back(what + to_utf8(text)); }
  std::vector<std::string> calls;
};

// The headless desktop (one 1280 x 800 monitor, work area 1280 x 760) at
// `dpi` with the service's linked skin.
class ServiceSkinSession {
 public:
  // `manual_clock` false: the windows' timers follow the process clock,
  // which a test of host processes moves itself.
  explicit ServiceSkinSession(int dpi = 96, bool manual_clock = true) {
    zuruva::testing::PinTestFonts();
    vq::win::HeadlessConfig config;
    config.dpi = dpi;
    config.manual_clock = manual_clock;
    desktop_ = std::make_unique<vq::win::HeadlessDesktop>(config);
    if (zuruva::SetResourceZip(uint16_t{209}, u"SKIN", "") != 0 ||
        zuruva::Init(u"resources\\", u"themes\\default", u"lang", 1) != 0) {
      std::abort();  // the service's skin is not linked in
    }
  }
  ~ServiceSkinSession() {
    desktop_->pump_until_idle();
    zuruva::Shutdown();
  }
  ServiceSkinSession(const ServiceSkinSession&) = delete;
  ServiceSkinSession& operator=(const ServiceSkinSession&) = delete;
  vq::win::HeadlessDesktop& desktop() { return *desktop_; }

 private:
  std::unique_ptr<vq::win::HeadlessDesktop> desktop_;
};

}  // namespace nuv_page::testing
