// The account service's page windows put together for one run of the
// service: page views from the browser host's client, the bridge's services
// from the running service, the window managers and the browser sign-in.
//
// UI thread only. Made before the user server starts serving and kept until
// its message loop has ended; every window still open then is destroyed
// with it.
#pragma once

#include <memory>

#include "loginservice/pagewnd/service_page_services.h"
#include "loginservice/pagewnd/webarbor_page_view.h"
#include "loginservice/pagewnd/window_managers.h"

namespace nuv_page {

class ServiceWindows {
 public:
  // For the service of `app_name`: its page windows, and the window that
  // takes the browser sign-in's hand-off.
  ServiceWindows(NuvUserServer& server, const std::u16string& app_name);
  ~ServiceWindows();
  ServiceWindows(const ServiceWindows&) = delete;
  ServiceWindows& operator=(const ServiceWindows&) = delete;

  AccountWindows& windows() { return windows_; }
  // What a page window of the service is made with.
  const WebWindowEnv& env() const { return env_; }
  // The hidden common page on the configured address, watching the
  // network; null when its window cannot be made.
  std::unique_ptr<CommonPage> MakeCommonPage(NuvUserServer& server);

 private:
  WebarborViewFactory views_;
  NuvBrowserManager browser_;
  ServicePageServices services_;
  WebWindowEnv env_;
  AccountWindows windows_;
  BrowserCallbackWindow callback_window_;
};

}  // namespace nuv_page
