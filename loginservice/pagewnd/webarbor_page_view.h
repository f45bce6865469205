// Page views of the browser host's client (loginservice/webview) for the
// page windows: a view is a Webarbor::WebView whose delegate turns the
// host's "IPC_ViewHost_" events (decoded by loginservice/webview/view_event.h)
// into the window's view events.
//
// UI thread only: the views live on the thread that created them.
#pragma once

#include <functional>
#include <memory>

#include "loginservice/pagewnd/web_view_window.h"
#include "loginservice/webview/web_view.h"
#include "loginservice/webview/web_view_manger.h"
#include "yybase/memory/ref_ptr.h"

namespace nuv_page {

class WebarborViewFactory final : public PageViewFactory {
 public:
  // `manager` answers the process's manager, null when there is none.
  explicit WebarborViewFactory(std::function<YY::Base::Memory::RefPtr<Webarbor::WebViewManger>()> manager)
      : manager_(std::move(manager)) {}
  std::unique_ptr<PageView> CreateView(vq::win::Hwnd parent, const std::u16string& url, WebViewWindow* window) override;

 private:
  std::function<YY::Base::Memory::RefPtr<Webarbor::WebViewManger>()> manager_;
};

}  // namespace nuv_page
