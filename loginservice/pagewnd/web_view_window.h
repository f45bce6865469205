// The window every page of the account service lives in: a framework window
// from the layout "WebViewCtrl.xml" with one page view that the browser host
// draws into it. Until the page has loaded, when it failed and when its
// renderer died, a local view (loading, error, crash) stands in its place.
// The page's calls go to the script bridge (page_bridge.h).
//
// UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "loginservice/pagewnd/page_bridge.h"
#include "loginservice/server/pipe_records.h"
#include "loginservice/webview/view_event.h"
#include "zuruva/core/tinywin.h"

namespace zuruva {
class ITabBox;
class IControl;
}  // namespace zuruva

namespace nuv_page {

enum WebViewState { kStateNone = 0, kStatePage = 1, kStateLoading = 2, kStateError = 3, kStateCrash = 4 };

inline constexpr uintptr_t kDragTimerId = 1002;
inline constexpr int kTitleBarHeight = 38;
inline constexpr uint32_t WM_PAGE_DOWNLOAD_PROGRESS = 2025;
inline constexpr uint32_t kWmPageNotify = 2024;
// Posted to itself by a new window: its page view is made from the loop.
inline constexpr uint32_t kWmCreatePageView = 2040;

// One page view in the browser host, as the window drives it.
class PageView {
 public:
  virtual ~PageView() = default;
  virtual void Navigate(const std::u16string& url) = 0;
  // `on_lost` (may be empty) runs once, later, on this thread, if the script
  // never reaches a page of the view (dropped while the host is lost, with
  // the view, past a bound).
  virtual void ExecScriptEx(const std::u16string& script, bool flag, std::function<void()> on_lost = {}) = 0;
  virtual void Refresh() = 0;
  virtual void ShowBrowser(bool show) = 0;
  virtual void ShowDevTools() = 0;
  virtual void UpdatePosition(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual void Close() = 0;
  // False once the view's host was lost for good: what the view sends would
  // wait for a connection only a new view makes.
  virtual bool HostReachable() const { return true; }
};

class WebViewWindow;

// Makes page views; none when the browser host could not be set up.
class PageViewFactory {
 public:
  virtual ~PageViewFactory() = default;
  virtual std::unique_ptr<PageView> CreateView(vq::win::Hwnd parent, const std::u16string& url,
                                               WebViewWindow* window) = 0;
};

// How a client application asked its windows to look on the desktop.
struct AppIdentity {
  std::u16string icon_path;  // an image file; empty: none
  bool cluster = false;      // group the windows under the service's id for it
  std::u16string model_id;   // its own id, when not clustered
};

// What a window needs of the service beyond the bridge's services.
struct WebWindowEnv {
  PageServices* services = nullptr;
  PageViewFactory* views = nullptr;  // null: no browser host
  // Adds (true) or removes the window from the user server's page windows.
  std::function<void(vq::win::Hwnd, bool)> register_page_window;
  // The identity registered for an application; none: nothing registered.
  std::function<AppIdentity(const std::u16string& app_name)> app_identity;
};

// A query value: everything but the unreserved characters escaped, so a
// name cannot add or change parameters.
std::u16string QueryEscape(const std::u16string& text);

struct WebWndParams {
  int width = 0;  // 100 % pixels
  int height = 0;
  std::u16string appName;
  std::u16string appGroup;
  std::u16string title;
  std::u16string language;
  std::u16string funcName;
};

// A view event from the browser host; the texts that its name carries.
using ViewEvent = Webarbor::ViewEvent;

class WebViewWindow : public zuruva::tinywin, public PageWindow {
 public:
  WebViewWindow(WebWndParams params, WebWindowEnv env);
  ~WebViewWindow() override;

  // Creates the hidden window; true when it exists.
  bool CreateFromLayout(bool border);
  // A custom window's page address from its request; escapes appName,
  // appGroup and the language (urlAppend stays as the senders wrote it).
  static std::u16string CustomPageUrl(const CustomWndRequest& request, const std::u16string& language);
  void SetPageUrl(const std::u16string& url);
  void ShowWithUrl(const std::u16string& url);
  void ReloadPage();
  // False when there is no page view.
  bool CallPageFunction(const std::u16string& name, const std::u16string& json);
  void SetViewState(int state);
  void CreateOrNavigateView();
  // True when the event's name is one the window knows.
  bool OnViewEvent(const ViewEvent& event);
  void ApplySize();

  int state() const { return state_; }
  PageBridge& bridge() { return bridge_; }
  PageView* view() { return view_.get(); }

  // zuruva::IDispEvent
  int GetWndClassName(vq::win::WndClass* wndclass) override;
  vq::win::LResult HandleMessage(uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam,
                                 bool& handled) override;
  void OnStartMessage(vq::win::Hwnd hwnd) override;
  void OnFinalMessage(vq::win::Hwnd hwnd) override;

  // PageWindow
  const std::u16string& AppName() const override { return params_.appName; }
  const std::u16string& AppGroup() const override { return params_.appGroup; }
  const std::u16string& FuncName() const override { return params_.funcName; }
  const std::u16string& Language() const override { return params_.language; }
  const std::u16string& PageUrl() const override { return url_; }
  bool IsTopmost() const override;
  bool IsVisible() const override;
  int64_t NativeId() const override;
  vq::win::Hwnd Handle() const override { return hwnd_; }
  bool RunPageScript(const std::u16string& script, std::function<void()> on_lost = {}) override;
  void Close() override;
  void StartMove() override;
  void StopMove() override;
  void SetSize(int width, int height) override;
  void GetSize(int* width, int* height) const override;
  void ShowDevTools() override;
  void SwitchVisible(bool visible) override;
  bool OnExtraInvoke(const std::u16string& key, const Json::Value& args) override;

 protected:
  virtual const char16_t* ClassName() const { return u"_NuvLsWebViewBaseWnd_Class_"; }
  // The registered icon becomes the window's, and with it the desktop
  // identity: the service's per application when clustered, else the
  // application's own.
  void ApplyAppIdentity();
  // The window's DPI scale in percent.
  int DpiPercent() const;
  WebWndParams params_;

 private:
  void ApplyLanguageTexts();
  void ShowLocalView(int state, const char16_t* page);
  // The page view under the title bar, over the rest of the client area.
  void PlaceView();
  void OnDragTimer();
  void PostCloseToWindow();
  zuruva::IControl* Find(const char16_t* name) const;

  WebWindowEnv env_;
  PageBridge bridge_;
  int drag_x_ = 0;
  int drag_y_ = 0;
  std::u16string url_;
  vq::win::Hwnd view_parent_;
  int state_ = kStateNone;
  zuruva::IControl* title_layout_ = nullptr;
  zuruva::ITabBox* tab_box_ = nullptr;
  std::unique_ptr<PageView> view_;
  bool child_ = false;
};

}  // namespace nuv_page
