// NuvLoginServer with a scripted common page, for the tests of the main
// program's account client against the real service: the page answers a
// refresh (command 7) with the account object of the file named by
// VQ_SCRIPTED_ACCOUNT, as the real page reports a signed-in user. Every other
// request is answered as a page without callbacks answers.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/json_utils.h"
#include "common/log_writer.h"
#include "loginservice/app/login_app.h"
#include "loginservice/server/nuv_user_server.h"
#include "loginservice/server/unready_common_page.h"
#include "platform/text/utf.h"
#include "platform/window/headless_desktop.h"

namespace {

class ScriptedCommonPage final : public CommonPage {
 public:
  explicit ScriptedCommonPage(NuvUserServer& server) : server_(server), unready_(server) {}
  void GetUserInfo(const std::u16string&) override {
    const char* path = std::getenv("VQ_SCRIPTED_ACCOUNT");
    std::ifstream in(path ? path : "");
    std::ostringstream text;
    text << in.rdbuf();
    Json::Value account;
    if (JsonParseText(text.str().c_str(), account))
      server_.FiresUserInfo(account);
  }
  void Logout(const std::u16string& app_name) override { unready_.Logout(app_name); }
  void ShowLoginWnd(const WndRequest& request) override { unready_.ShowLoginWnd(request); }
  void ShowAccountWnd(const WndRequest& request) override { unready_.ShowAccountWnd(request); }
  void ShowCustomWnd(const CustomWndRequest& request, int wnd_id) override { unready_.ShowCustomWnd(request, wnd_id); }
  void TrackEvent(int event, const std::u16string& params) override { unready_.TrackEvent(event, params); }
  void GetCookie(const std::u16string& url) override { unready_.GetCookie(url); }
  void DeliverCustomEvent(const std::u16string& event, const std::u16string& message) override {
    unready_.DeliverCustomEvent(event, message);
  }
  void SetIdleExitTimer(bool start, bool long_delay) override { unready_.SetIdleExitTimer(start, long_delay); }

 private:
  NuvUserServer& server_;
  UnreadyCommonPage unready_;
};

}  // namespace

int main(int argc, char** argv) {
  SetProcessLogName(kLoginServerLogName);
  std::vector<std::u16string> arguments;
  for (int i = 0; i < argc; ++i)
    arguments.push_back(vq::text::from_utf8(argv[i]));
  vq::win::HeadlessConfig config;
  config.manual_clock = false;
  vq::win::HeadlessDesktop display(config);
  ServiceModules modules = DefaultServiceModules();
  modules.make_common_page = [](NuvUserServer& server) { return std::make_unique<ScriptedCommonPage>(server); };
  // No pages and no browser sign-in: nothing of the user's desktop changes.
  modules.init_page_host = nullptr;
  modules.uninit_page_host = nullptr;
  modules.register_scheme = nullptr;
  CLoginApp app(std::move(modules));
  return app.Run(arguments);
}
