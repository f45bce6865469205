// The page windows on the real browser host: PageHost64 on the stub engine,
// reached through the service's client, with the page's calls scripted in
// the stub.
#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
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

  // A login window of "Probe" on the test page, its view made by `manager`;
  // null when it cannot be made. The window deletes itself.
  NuvLoginWnd* OpenLoginWindow(const RefPtr<Webarbor::WebViewManger>& manager) {
    views_ = std::make_unique<WebarborViewFactory>([manager] { return manager; });
    WebWindowEnv env;
    env.services = &services_;
    env.views = views_.get();
    WndRequest request;
    request.appName = u"Probe";
    request.width = 400;
    request.height = 300;
    auto* window = new NuvLoginWnd(request, u"en", env, &managers_);
    window->SetPageUrl(testing::kPageUrl);
    return window->CreateFromLayout(false) ? window : nullptr;
  }

  testing::ServiceSkinSession session_{96, false};  // made before the fixture's runner
  testing::RecordingServices services_;
  testing::RecordingManagers managers_;
  std::unique_ptr<WebarborViewFactory> views_;
};

TEST_F(PageWindowsOnPageHost, ALoginWindowsPageReachesTheBridgeAndGetsItsAnswer) {
  const RefPtr<Webarbor::WebViewManger> manager = Start(Options(Webarbor::testing::PageHostProgram(), u"pages"));
  NuvLoginWnd* window = OpenLoginWindow(manager);
  ASSERT_NE(window, nullptr);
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

TEST_F(PageWindowsOnPageHost, PastTheReconnectBudgetAPageScriptFailsAndTheWindowConnectsAgain) {
  const RefPtr<Webarbor::WebViewManger> manager = Start(Options(Webarbor::testing::PageHostProgram(), u"budget"));
  NuvLoginWnd* window = OpenLoginWindow(manager);
  ASSERT_NE(window, nullptr);
  struct Destroy {
    vq::win::Hwnd hwnd;
    ~Destroy() { vq::win::destroy_window(hwnd); }
  } destroy{window->GetHwnd()};
  ASSERT_TRUE(WaitFor([&] { return window->state() == kStatePage; })) << ReadFile(StubLogPath());
  // Limit 5: the sixth kill in a row is past the budget.
  for (int kill = 1; kill <= 6; ++kill) {
    SCOPED_TRACE(kill);
    // Only a host the manager is connected to counts against the budget.
    ASSERT_TRUE(WaitFor([&] { return manager->IsPipeOpen() && manager->GetHostProcessId() > 0; }, 10));
    ASSERT_EQ(::kill(manager->GetHostProcessId(), SIGKILL), 0);
    ASSERT_TRUE(WaitFor([&] { return !manager->IsPipeOpen(); }, 10));
  }
  ASSERT_TRUE(WaitFor([&] { return manager->IsHostLost(); }, 10));

  // A request for the page now is told it did not reach it, never left
  // waiting; the window makes its page anew, which connects again.
  EXPECT_FALSE(window->RunPageScript(u"onRequest({})"));
  ASSERT_TRUE(WaitFor([&] { return window->state() == kStatePage; }, 10)) << ReadFile(StubLogPath());
  EXPECT_FALSE(manager->IsHostLost());
  EXPECT_TRUE(window->RunPageScript(u"onRequest({})"));
}

}  // namespace
}  // namespace nuv_page
