// The page windows on the real browser host: PageHost64 on the stub engine,
// reached through the service's client, with the page's calls scripted in
// the stub.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "loginservice/pagewnd/app_windows.h"
#include "loginservice/pagewnd/page_bridge_test_support.h"
#include "loginservice/pagewnd/web_view_window_test_support.h"
#include "loginservice/pagewnd/webarbor_page_view.h"
#include "loginservice/webview/web_view_test_support.h"
#include "platform/window/window.h"

namespace nuv_page {
namespace {

using YY::Base::Memory::RefPtr;

class PageWindowsOnPageHost : public Webarbor::testing::WebViewHostTest {
 protected:
  // The stub's log lines that begin with `head`.
  std::vector<std::string> LogLines(const std::string& head) const {
    std::vector<std::string> lines;
    std::stringstream log(ReadFile(StubLogPath()));
    for (std::string line; std::getline(log, line);) {
      if (line.starts_with(head))
        lines.push_back(line);
    }
    return lines;
  }

  testing::ServiceSkinSession session_{96, false};  // made before the fixture's runner
  testing::RecordingServices services_;
  testing::RecordingManagers managers_;
};

TEST_F(PageWindowsOnPageHost, ALoginWindowsPageReachesTheBridgeAndGetsItsAnswer) {
  const RefPtr<Webarbor::WebViewManger> manager = Start(Options(Webarbor::testing::PageHostProgram(), u"pages"));
  WebarborViewFactory views([manager] { return manager; });
  WebWindowEnv env;
  env.services = &services_;
  env.views = &views;
  WndRequest request;
  request.appName = u"Probe";
  request.width = 400;
  request.height = 300;
  auto* window = new NuvLoginWnd(request, u"en", env, &managers_);  // deletes itself
  window->SetPageUrl(testing::kPageUrl);
  ASSERT_TRUE(window->CreateFromLayout(false));
  const vq::win::Hwnd hwnd = window->GetHwnd();
  struct Destroy {
    vq::win::Hwnd hwnd;
    ~Destroy() { vq::win::destroy_window(hwnd); }
  } destroy{hwnd};
  ASSERT_TRUE(WaitFor([&] { return window->state() == kStatePage; })) << ReadFile(StubLogPath());
  const std::vector<std::string> created = LogLines("create ");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_TRUE(created[0].ends_with(std::string(" url=") + vq::text::to_utf8(testing::kPageUrl))) << created[0];

  // The page asks for the sign-in state the way the account pages do.
  ASSERT_NE(window->view(), nullptr);
  window->view()->ExecScriptEx(uR"(stub.call(Probe,getLoginStatus,[0,"{\"callbackName\":\"onStatus\"}"],x))", true);
  ASSERT_TRUE(WaitFor([&] { return !LogLines("script id=1 flag=1 text=onStatus(").empty(); }))
      << ReadFile(StubLogPath());
  EXPECT_EQ(LogLines("script id=1 flag=1 text=onStatus(").front(),
            R"(script id=1 flag=1 text=onStatus({"code":0,"status":0}))");

  vq::win::destroy_window(hwnd);
  destroy.hwnd = vq::win::Hwnd{};
  EXPECT_TRUE(WaitFor([&] { return !LogLines("browser id=1 close").empty(); })) << "the view outlived its window";
  EXPECT_EQ(managers_.calls, std::vector<std::string>{"removeLogin Probe"});
}

}  // namespace
}  // namespace nuv_page
