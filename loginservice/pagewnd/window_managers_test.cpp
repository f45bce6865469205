#include "loginservice/pagewnd/window_managers.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/log_capture_test_support.h"
#include "common/log_rate_limit.h"
#include "loginservice/pagewnd/page_bridge_test_support.h"
#include "loginservice/pagewnd/web_view_window_test_support.h"
#include "platform/compiler/container_warnings.h"
#include "platform/text/utf.h"
#include "platform/window/window.h"

namespace nuv_page {
namespace {

using namespace vq::win;
using vq::text::from_utf8;
using vq::text::to_utf8;

// Keeps every window answer; a sign-in closes the login windows through
// the managers.
class AnsweringServices final : public testing::RecordingServices {
 public:
  void SendWndEvent(const std::u16string& app, const WndEvent& event) override { answers.push_back({app, event}); }
  void CloseAllLoginWnds() override { openers->CloseAllLoginWnds(); }
  std::vector<std::pair<std::u16string, WndEvent>> answers;
  PageWindowOpeners* openers = nullptr;
};

class WindowManagersTest : public ::testing::Test {
 protected:
  WindowManagersTest() {
    WindowManagerEnv env;
    env.windows.services = &services_;
    env.windows.views = &factory_;
    env.app_language = [](const std::u16string& app) { return app == u"A" ? u"zh-cn" : u"en"; };
    env.app_channel = [](const std::u16string& app) { return app == u"A" ? u"store&x=1" : u""; };
    env.login_page = [] { return u"http://127.0.0.1:8123/client/login.html?clientVer=1.0"; };
    env.account_page = [] { return u"http://127.0.0.1:8123/client/account.html?clientVer=1.0"; };
    // Headless windows have no display id: the handle stands for it.
    env.window_id = [](Hwnd hwnd) { return static_cast<int64_t>(hwnd.value); };
    windows_ = std::make_unique<AccountWindows>(std::move(env), &no_browser_);
    server_side_ = windows_->ForUserServer();
    services_.openers = windows_.get();
  }
  ~WindowManagersTest() override {
    for (const Hwnd hwnd : seen_) {
      if (is_window(hwnd))
        destroy_window(hwnd);
    }
    session_.desktop().pump_until_idle();
  }

  // One request in words: "login A", "account B", "custom A vip 400" (width
  // and height), "custom A - 400" (no function name), "leave A" (A's last
  // window client leaves), "lastleaves" (the service's last client leaves),
  // "signedin" (every login window closes).
  void Run(const std::string& step) {
    std::istringstream in(step);
    std::string op, app, func;
    int size = 0;
    in >> op >> app >> func >> size;
    if (op == "login" || op == "account") {
      WndRequest request;
      request.appName = from_utf8(app);
      request.traceID = from_utf8(step);
      request.width = 400;
      request.height = 300;
      if (op == "login")
        windows_->ShowLoginWnd(request);
      else
        windows_->ShowAccountWnd(request);
    } else if (op == "custom") {
      Custom(from_utf8(app), func == "-" ? u"" : from_utf8(func), size, from_utf8(step));
    } else if (op == "leave") {
      server_side_->CloseAppWindows(from_utf8(app));
    } else if (op == "lastleaves") {
      server_side_->CloseAllAppWindows();
    } else if (op == "signedin") {
      windows_->CloseAllLoginWnds();
    }
    session_.desktop().pump_until_idle();
  }
  // A custom window request with a trace id; whether a window was made.
  bool Custom(const std::u16string& app, const std::u16string& func, int size = 0, const std::u16string& trace = u"t") {
    CustomWndRequest request;
    request.appName = app;
    request.functionName = func;
    request.url = u"http://127.0.0.1:8123/custom.html";
    request.traceID = trace;
    request.width = request.height = size;
    const bool made = windows_->CreateCustomWnd(request);
    session_.desktop().pump_until_idle();
    return made;
  }
  // The window the last answer named, 0 when none.
  int64_t LastAnswered() const { return services_.answers.empty() ? -1 : services_.answers.back().second.hWnd; }
  // "#n": the n-th distinct window answered; "#0": none.
  std::string Label(Hwnd hwnd) {
    if (!hwnd)
      return "#0";
    for (size_t i = 0; i < seen_.size(); ++i) {
      // GCC 12 at -O3 sees std::string's copy pass a bound its own size check rules out.
      VQ_CONTAINER_WARNINGS_OFF
      if (seen_[i] == hwnd)
        return "#" + std::to_string(i + 1);
      VQ_CONTAINER_WARNINGS_ON
    }
    seen_.push_back(hwnd);
    return "#" + std::to_string(seen_.size());
  }
  std::vector<std::string> Answers() {
    std::vector<std::string> out;
    for (const auto& [app, event] : services_.answers)
      out.push_back(std::to_string(event.type) + " " + to_utf8(app) + " " +
                    Label(Hwnd{static_cast<uint64_t>(event.hWnd)}));
    return out;
  }
  // The windows that exist, with what the managers keep and whether shown.
  std::vector<std::string> Alive() {
    std::map<uint64_t, std::string> kept;
    const auto keep = [&kept](const WebViewWindow* window, std::string name) {
      if (window != nullptr)
        kept[window->GetHwnd().value] = std::move(name);
    };
    for (const char16_t* app : {u"A", u"B"}) {
      keep(windows_->windows().LoginWnd(app), "login " + to_utf8(app));
      keep(windows_->custom().CustomWnd(app, u"vip"), "custom " + to_utf8(app));
    }
    keep(windows_->windows().AccountWnd(), "account");
    std::vector<std::string> out;
    for (size_t i = 0; i < seen_.size(); ++i) {
      if (!is_window(seen_[i]))
        continue;
      const auto name = kept.find(seen_[i].value);
      // GCC 12 at -O3 sees std::string's copy pass a bound its own size check rules out.
      VQ_CONTAINER_WARNINGS_OFF
      out.push_back("#" + std::to_string(i + 1) + " " + (name != kept.end() ? name->second : "unkept") +
                    (is_window_visible(seen_[i]) ? "" : " hidden"));
      VQ_CONTAINER_WARNINGS_ON
    }
    return out;
  }

  testing::ServiceSkinSession session_;
  AnsweringServices services_;
  testing::FakeFactory factory_;
  NuvBrowserManager no_browser_;
  std::unique_ptr<AccountWindows> windows_;
  std::unique_ptr<AppWindowManagers> server_side_;
  std::vector<Hwnd> seen_;
};

TEST_F(WindowManagersTest, WindowsAreMadeReusedReplacedAndClosedAsTheirRequestsSay) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    std::vector<std::string> answers;  // type, application, window
    std::vector<std::string> alive;
  };
  const Case cases[] = {
      {"an application's second login request reuses its window",
       {"login A", "login A"},
       {"2 A #1", "2 A #1"},
       {"#1 login A"}},
      {"two applications get a login window each",
       {"login A", "login B"},
       {"2 A #1", "2 B #2"},
       {"#1 login A", "#2 login B"}},
      {"the account window is one for every application",
       {"account A", "account B"},
       {"3 A #1", "3 B #1"},
       {"#1 account"}},
      {"a custom window without a size stays hidden", {"custom A vip 0"}, {"0 A #1"}, {"#1 custom A hidden"}},
      {"a repeated custom request replaces the window",
       {"custom A vip 400", "custom A vip 400"},
       {"0 A #1", "0 A #2"},
       {"#2 custom A"}},
      {"a custom request without a function name makes nothing", {"custom A - 400"}, {"0 A #0"}, {}},
      {"an application leaving closes the shared account window and its own",
       {"login A", "login B", "account B", "custom A vip 400", "custom B vip 400", "leave A"},
       {"2 A #1", "2 B #2", "3 B #3", "0 A #4", "0 B #5"},
       {"#2 login B", "#5 custom B"}},
      {"the last client leaving closes every window, whatever its application",
       {"login A", "account B", "custom A vip 400", "custom B vip 0", "lastleaves"},
       {"2 A #1", "3 B #2", "0 A #3", "0 B #4"},
       {}},
      {"a sign-in closes every login window",
       {"login A", "login B", "account A", "signedin", "login A"},
       {"2 A #1", "2 B #2", "3 A #3", "2 A #4"},
       {"#3 account", "#4 login A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& step : c.steps)
      Run(step);
    EXPECT_EQ(Answers(), c.answers);
    EXPECT_EQ(Alive(), c.alive);
    for (const Hwnd hwnd : seen_) {
      if (is_window(hwnd))
        destroy_window(hwnd);
    }
    session_.desktop().pump_until_idle();
    seen_.clear();
    services_.answers.clear();
    EXPECT_EQ(windows_->windows().AccountWnd(), nullptr) << "a destroyed window is forgotten";
    EXPECT_EQ(windows_->windows().LoginWnd(u"A"), nullptr);
  }
}

TEST_F(WindowManagersTest, RequestsWithoutAFunctionNameAreAnsweredEachWithABoundedLog) {
  // Any client of the service's pipe can send these without end.
  const size_t mark = vq::testing::LogCapture::Mark();
  constexpr size_t kRequests = LogRateLimit::kDefaultMaxLines + 100;
  for (size_t i = 0; i < kRequests; ++i)
    Run("custom A - 400");
  EXPECT_EQ(Answers(), std::vector<std::string>(kRequests, "0 A #0"));
  size_t failed = 0;
  for (const vq::testing::LogLine& line : vq::testing::LogCapture::LinesSince(mark))
    failed += line.message == u"[NuvCustomManager]CreateCustomWnd failed";
  EXPECT_GT(failed, 0u);
  EXPECT_LE(failed, LogRateLimit::kDefaultMaxLines);
}

TEST_F(WindowManagersTest, PastTheMostCustomWindowsANewPairIsRefusedAndLoggedAndAKeptPairStillReplaced) {
  constexpr size_t kMax = NuvCustomWndManager::kMaxCustomWindows;
  const std::u16string refused = u"[NuvCustomManager]CreateCustomWnd refused: " + from_utf8(std::to_string(kMax)) +
                                 u" custom windows are kept already";
  const auto custom_hwnd = [this](const std::u16string& app, const std::u16string& func) {
    const NuvCustomWnd* window = windows_->custom().CustomWnd(app, func);
    return window != nullptr ? window->GetHwnd() : Hwnd{};
  };
  // Two applications share the bound.
  for (size_t i = 0; i < kMax; ++i)
    ASSERT_TRUE(Custom(i % 2 ? u"A" : u"B", from_utf8("f" + std::to_string(i))));
  EXPECT_EQ(windows_->custom().Handles().size(), kMax);

  const size_t mark = vq::testing::LogCapture::Mark();
  EXPECT_FALSE(Custom(u"C", u"vip")) << "a new application";
  EXPECT_EQ(LastAnswered(), 0);
  EXPECT_FALSE(Custom(u"A", u"new")) << "a new function of a kept application";
  EXPECT_EQ(LastAnswered(), 0);
  EXPECT_TRUE(vq::testing::LogCapture::Has(mark, u"NuvCustomWndManager::CreateCustomWnd", refused));
  EXPECT_EQ(windows_->custom().Handles().size(), kMax);

  const Hwnd replaced = custom_hwnd(u"A", u"f1");
  EXPECT_TRUE(Custom(u"A", u"f1")) << "a kept pair is replaced";
  EXPECT_NE(custom_hwnd(u"A", u"f1"), replaced);
  EXPECT_FALSE(is_window(replaced));
  EXPECT_EQ(LastAnswered(), static_cast<int64_t>(custom_hwnd(u"A", u"f1").value));
  EXPECT_EQ(windows_->custom().Handles().size(), kMax) << "counted once";
  EXPECT_FALSE(Custom(u"C", u"vip")) << "the replacement took its predecessor's place";

  destroy_window(custom_hwnd(u"B", u"f0"));
  EXPECT_TRUE(Custom(u"C", u"vip")) << "a window that went freed its place";
  for (const Hwnd hwnd : windows_->custom().Handles())
    seen_.push_back(hwnd);
}

TEST_F(WindowManagersTest, ACustomWindowNamePastTheRegistrationsBoundIsRefusedAndLogged) {
  constexpr size_t kMax = NuvCustomWndManager::kMaxCustomNameBytes;
  const std::u16string refused = u"[NuvCustomManager]CreateCustomWnd refused: a name is longer than " +
                                 from_utf8(std::to_string(kMax)) + u" bytes";
  struct Case {
    const char* name;
    std::u16string app, func;
    bool made;
  };
  const Case cases[] = {
      {"an application name at the bound", std::u16string(kMax, u'a'), u"vip", true},
      {"an application name a byte past it", std::u16string(kMax + 1, u'a'), u"vip", false},
      {"a function name at the bound", u"A", std::u16string(kMax, u'f'), true},
      {"a function name a byte past it", u"A", std::u16string(kMax + 1, u'f'), false},
      {"two-byte characters at the bound", std::u16string(kMax / 2, u'\u00E9'), u"vip", true},
      {"two-byte characters a byte past it", std::u16string(kMax / 2, u'\u00E9') + u"a", u"vip", false},
      {"three-byte characters under it", u"A", std::u16string(kMax / 3, u'\u4E2D'), true},
      {"three-byte characters past it in fewer units", std::u16string(kMax / 3 + 1, u'\u4E2D'), u"vip", false},
      {"a name of a mebibyte", u"A", std::u16string(1 << 20, u'f'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t mark = vq::testing::LogCapture::Mark();
    EXPECT_EQ(Custom(c.app, c.func), c.made);
    if (c.made) {
      EXPECT_NE(LastAnswered(), 0);
    } else {
      EXPECT_EQ(LastAnswered(), 0);
      EXPECT_TRUE(vq::testing::LogCapture::Has(mark, u"NuvCustomWndManager::CreateCustomWnd", refused));
    }
    for (const Hwnd hwnd : windows_->custom().Handles())
      destroy_window(hwnd);
    session_.desktop().pump_until_idle();
    EXPECT_TRUE(windows_->custom().Handles().empty());
  }
}

TEST_F(WindowManagersTest, PageAddressesCarryTheApplicationsNamesAsQueryValues) {
  WndRequest request;
  request.appName = u"A";
  request.appGroup = u"g&lang=xx";
  request.urlAppend = u"&from=bar";
  windows_->ShowLoginWnd(request);
  session_.desktop().pump_until_idle();  // the view is made from the loop
  EXPECT_EQ(to_utf8(factory_.log.last_url),
            "http://127.0.0.1:8123/client/login.html?clientVer=1.0&appName=A&appGroup=g%26lang%3Dxx&from=bar"
            "&appChannel=store%26x%3D1&lang=zh-cn");
  const NuvLoginWnd* login = windows_->windows().LoginWnd(u"A");
  ASSERT_NE(login, nullptr);
  seen_.push_back(login->GetHwnd());

  // Shown again: the kept window goes to the new address.
  request.appGroup.clear();
  request.urlAppend.clear();
  factory_.log.calls.clear();
  windows_->ShowLoginWnd(request);
  EXPECT_EQ(factory_.log.calls,
            std::vector<std::string>{
                "Navigate http://127.0.0.1:8123/client/login.html?clientVer=1.0&appName=A&appChannel=store%26x%3D1"
                "&lang=zh-cn"});

  // The account page has no channel; an unregistered application is English.
  request.appName = u"B c";
  windows_->ShowAccountWnd(request);
  session_.desktop().pump_until_idle();
  EXPECT_EQ(to_utf8(factory_.log.last_url),
            "http://127.0.0.1:8123/client/account.html?clientVer=1.0&appName=B%20c&lang=en");
  ASSERT_NE(windows_->windows().AccountWnd(), nullptr);
  seen_.push_back(windows_->windows().AccountWnd()->GetHwnd());
  EXPECT_TRUE(services_.answers.empty()) << "a request without a trace id is not answered";
}

TEST_F(WindowManagersTest, ALoginWindowsOwnSignInClosesItAfterItsCall) {
  Run("login A");
  Run("login B");
  NuvLoginWnd* login = windows_->windows().LoginWnd(u"A");
  ASSERT_NE(login, nullptr);
  const Hwnd a = login->GetHwnd();
  const Hwnd b = windows_->windows().LoginWnd(u"B")->GetHwnd();
  login->bridge().OnCtrlInvokeTransfer(u"loginSuccess", Json::Value(Json::objectValue), u"onDone");
  EXPECT_TRUE(is_window(a)) << "not while its page's call runs";
  EXPECT_EQ(windows_->windows().LoginWnd(u"A"), nullptr);
  session_.desktop().pump_until_idle();
  EXPECT_FALSE(is_window(a));
  EXPECT_FALSE(is_window(b));
}

TEST_F(WindowManagersTest, CustomEventsReachEveryKeptWindowsPage) {
  Run("login A");
  Run("account B");
  Run("custom A vip 0");
  Json::Value args;
  args["event"] = "paid";
  for (WebViewWindow* window :
       std::vector<WebViewWindow*>{windows_->windows().LoginWnd(u"A"), windows_->windows().AccountWnd(),
                                   windows_->custom().CustomWnd(u"A", u"vip")}) {
    ASSERT_NE(window, nullptr);
    seen_.push_back(window->GetHwnd());
    window->bridge().OnCtrlInvokeTransfer(u"registerCustomNotify", args, u"onPaid");
  }
  factory_.log.calls.clear();
  windows_->NotifyCustomEvent(u"paid", u"{}");
  int delivered = 0;
  for (const std::string& call : factory_.log.calls)
    delivered += call.find("ExecScriptEx onPaid(") == 0 ? 1 : 0;
  EXPECT_EQ(delivered, 3) << ::testing::PrintToString(factory_.log.calls);
}

}  // namespace
}  // namespace nuv_page
