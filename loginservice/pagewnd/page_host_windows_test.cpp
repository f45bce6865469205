// The page windows on the real browser host: PageHost64 on the stub engine,
// reached through the service's client, with the page's calls scripted in
// the stub.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <source_location>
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

  // Destroys its window at the end of the scope (the window deletes itself).
  struct WindowCloser {
    vq::win::Hwnd hwnd;
    ~WindowCloser() {
      if (hwnd)
        vq::win::destroy_window(hwnd);
    }
  };
  // A login window whose page has loaded, closed with `closer`; null (the
  // test failed) otherwise.
  NuvLoginWnd* OpenLoadedLoginWindow(const RefPtr<Webarbor::WebViewManger>& manager, WindowCloser* closer,
                                     const std::source_location& where = std::source_location::current()) {
    NuvLoginWnd* window = OpenLoginWindow(manager);
    if (!window) {
      ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << "no window";
      return nullptr;
    }
    closer->hwnd = window->GetHwnd();
    if (!WaitFor([&] { return window->state() == kStatePage; }, 100, where)) {
      ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << ShortLog();
      return nullptr;
    }
    return window;
  }

  // The stub's log without its long lines.
  std::string ShortLog() const {
    std::string out;
    for (const std::string& line : LogLines(""))
      out += line.size() < 300 ? line + "\n" : line.substr(0, 120) + "... (" + std::to_string(line.size()) + ")\n";
    return out;
  }

  testing::ServiceSkinSession session_{96, false};  // made before the fixture's runner
  testing::RecordingServices services_;
  testing::RecordingManagers managers_;
  std::unique_ptr<WebarborViewFactory> views_;
};

TEST_F(PageWindowsOnPageHost, ALoginWindowsPageReachesTheBridgeAndGetsItsAnswer) {
  const RefPtr<Webarbor::WebViewManger> manager = Start(Options(Webarbor::testing::PageHostProgram(), u"pages"));
  WindowCloser destroy;
  NuvLoginWnd* window = OpenLoadedLoginWindow(manager, &destroy);
  ASSERT_NE(window, nullptr);
  const vq::win::Hwnd hwnd = window->GetHwnd();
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
  WindowCloser destroy;
  NuvLoginWnd* window = OpenLoadedLoginWindow(manager, &destroy);
  ASSERT_NE(window, nullptr);
  // Limit 5: the sixth kill in a row is past the budget.
  for (int kill = 1; kill <= 6; ++kill) {
    SCOPED_TRACE(kill);
    // A host that has made the page's view: one killed before is a failed
    // start, and the next start would wait.
    ASSERT_TRUE(WaitFor(
        [&] { return manager->IsPipeOpen() && manager->HasHostMadeAView() && manager->GetHostProcessId() > 0; }, 10));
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

// A page call as the stub makes it: "stub.call(,key,[0,"<args>"],)" with
// the argument object's JSON text quoted inside the array.
std::u16string StubCall(const std::u16string& key, const std::u16string& args_json) {
  std::u16string quoted;
  for (char16_t c : args_json)
    quoted += c == u'"' ? std::u16string(u"\\\"") : std::u16string(1, c);
  return u"stub.call(," + key + u",[0,\"" + quoted + u"\"],)";
}

TEST_F(PageWindowsOnPageHost, APagesHugeCallsFloodsAndAnswersLeaveTheHostConnected) {
  const RefPtr<Webarbor::WebViewManger> manager = Start(Options(Webarbor::testing::PageHostProgram(), u"floods"));
  wait_limit_ = std::chrono::seconds(120);  // megabytes through a sanitised host
  struct Case {
    const char* name;
    std::u16string page;
    bool trusted;
  };
  const Case cases[] = {
      {"the page host's origin", testing::kPageUrl, true},
      {"another origin", u"http://127.0.0.2:8123/login/index.html", false},
  };
  // Scripts the host ran in a page that end with `text`.
  const auto ran = [&](const std::string& text) {
    size_t n = 0;
    for (const std::string& line : LogLines("script id="))
      n += line.ends_with(" text=" + text) ? 1 : 0;
    return n;
  };
  const std::string refused_call = R"(onHuge({"code":1,"msg":"the call is too large"}))";
  const std::string refused_answer = R"(onHttp({"code":1,"msg":"the answer is too large"}))";
  for (size_t round = 0; round < std::size(cases); ++round) {
    const Case& c = cases[round];
    SCOPED_TRACE(c.name);
    WindowCloser destroy;
    NuvLoginWnd* window = OpenLoadedLoginWindow(manager, &destroy);
    ASSERT_NE(window, nullptr);
    if (!c.trusted) {
      window->SetPageUrl(c.page);
      ASSERT_TRUE(WaitFor([&] { return window->state() == kStatePage; }));
    }
    const pid_t host = manager->GetHostProcessId();
    ASSERT_GT(host, 0);

    // Two calls of 4.6 million characters: refused in the host, answered.
    const std::u16string huge =
        StubCall(u"getAppInfo", u"{\"callbackName\":\"onHuge\",\"p\":\"" + std::u16string(4'600'000, u'x') + u"\"}");
    // (The stub makes a call from a script of the service's, which is a
    // message as large: one at a time, as the service's queue holds one.)
    for (size_t call = 1; call <= 2; ++call) {
      window->view()->ExecScriptEx(huge, true);
      ASSERT_TRUE(WaitFor([&] { return ran(refused_call) == 2 * round + call; })) << ShortLog();
    }
    // 20,000 malformed calls with a key past the host's bound of 256 (its
    // refusal is the same for a 4 KB key, only slower to run here).
    window->view()->ExecScriptEx(u"stub.calls(20000,," + std::u16string(257, u'k') + u",[0,,)", true);
    ASSERT_TRUE(WaitFor([&] { return LogLines("external-calls ").size() == round + 1; })) << ShortLog();
    // A 9 MiB HTTP answer, which only the page host's pages may ask for.
    if (c.trusted) {
      window->view()->ExecScriptEx(
          StubCall(u"getHttpRequest", uR"({"callbackName":"onHttp","url":"http://127.0.0.1:8123/big"})"), true);
      ASSERT_TRUE(WaitFor([&] {
        return std::find(services_.effects.begin(), services_.effects.end(), "http http://127.0.0.1:8123/big  ") !=
               services_.effects.end();
      }));
      window->bridge().OnHttpResult(services_.http_id, 0, "{\"pad\":\"" + std::string(9u << 20, 'x') + "\"}");
      ASSERT_TRUE(WaitFor([&] { return ran(refused_answer) == 1; }));
    }

    EXPECT_TRUE(manager->IsPipeOpen()) << "the host is kept";
    EXPECT_EQ(manager->GetHostProcessId(), host);
    EXPECT_TRUE(errors.empty());
  }

  // A login window opens afterwards.
  WindowCloser destroy;
  EXPECT_NE(OpenLoadedLoginWindow(manager, &destroy), nullptr);
}

}  // namespace
}  // namespace nuv_page
