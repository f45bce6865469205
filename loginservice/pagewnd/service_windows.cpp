#include "loginservice/pagewnd/service_windows.h"

#include "loginservice/webview/page_host_client.h"

namespace nuv_page {

ServiceWindows::ServiceWindows(NuvUserServer& server, PageWindowOpeners* browser)
    : views_([] { return Webarbor::GetPageHostClient(); }),
      services_(ServicePageServices::ProcessParts(&windows_)),
      env_(ServiceWindowEnv(server, &services_, &views_)),
      windows_(ServiceWindowManagerEnv(server, env_), browser) {}

ServiceWindows::~ServiceWindows() { windows_.DestroyAll(); }

}  // namespace nuv_page
