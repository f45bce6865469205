#include "loginservice/pagewnd/service_windows.h"

#include "loginservice/helpers/service_settings.h"
#include "loginservice/pagewnd/common_window.h"
#include "loginservice/webview/page_host_client.h"
#include "platform/window/window.h"

namespace nuv_page {

ServiceWindows::ServiceWindows(NuvUserServer& server, const std::u16string& app_name)
    : views_([] { return Webarbor::GetPageHostClient(); }),
      services_(ServicePageServices::ProcessParts(&windows_)),
      env_(ServiceWindowEnv(server, &services_, &views_)),
      windows_(ServiceWindowManagerEnv(server, env_), &browser_),
      callback_window_(app_name, RunsThisProgram, [&server](uint64_t id) {
        for (const vq::win::Hwnd window : server.PageWindows()) {
          if (vq::win::native_window_id(window) == id)
            return window;
        }
        return vq::win::Hwnd{};
      }) {}

ServiceWindows::~ServiceWindows() { windows_.DestroyAll(); }

std::unique_ptr<CommonPage> ServiceWindows::MakeCommonPage(NuvUserServer& server) {
  auto page = std::make_unique<NuvCommonWnd>(env_, server, HostCookieFetch(), vq::platform::MakeSystemNetworkWatcher());
  if (!page->Create(BuildCommonPageUrl()))
    return nullptr;
  return page;
}

}  // namespace nuv_page
