#include "loginservice/pagewnd/common_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "loginservice/pagewnd/page_bridge_test_support.h"
#include "loginservice/pagewnd/web_view_window_test_support.h"
#include "loginservice/server/nuv_user_server.h"
#include "loginservice/server/unready_common_page.h"
#include "loginservice/server/user_server_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/window.h"

namespace nuv_page {
namespace {

using namespace std::chrono_literals;
using login_testing::PipePeer;
using vq::platform::Connectivity;
using vq::platform::NetworkWatcher;
using vq::text::to_utf8;

// Reports what the test says, when the test says.
class FakeNetwork final : public NetworkWatcher {
 public:
  explicit FakeNetwork(std::function<void(Connectivity)>* report) : report_(report) {}
  bool Start(std::function<void(Connectivity)> changed) override {
    *report_ = std::move(changed);
    return true;
  }

 private:
  std::function<void(Connectivity)>* report_;
};

class CommonWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = new testing::ServiceSkinSession(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void SetUp() override {
    ::chmod(runtime_.path().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    NuvUserServer::Collaborators c;
    c.make_common_page = [this](NuvUserServer& server) -> std::unique_ptr<CommonPage> {
      WebWindowEnv env;
      env.services = &services_;
      env.views = &factory_;
      auto page = std::make_unique<NuvCommonWnd>(
          env, server,
          [this](const std::u16string& url, std::function<void(bool, std::vector<Cookie>)> done) {
            cookie_urls_.push_back(url);
            cookie_answer_ = std::move(done);
          },
          std::make_unique<FakeNetwork>(&network_));
      window_ = page.get();
      return page->Create(testing::kPageUrl) ? std::move(page) : nullptr;
    };
    c.download_avatar = [](const std::u16string&) {};
    c.account_site = [] { return std::u16string(u"https://account.test/"); };
    server_ = std::make_unique<NuvUserServer>(std::move(c));
    ASSERT_EQ(server_->StartServing(u"Probe"), NuvUserServer::StartResult::serving);
    ASSERT_NE(window_, nullptr);
    desktop().pump_until_idle();
  }
  void TearDown() override {
    server_.reset();
    desktop().pump_until_idle();
  }
  static vq::win::HeadlessDesktop& desktop() { return session_->desktop(); }
  // The page's calls into its callbacks since the last look.
  std::vector<std::string> PageCalls() {
    std::vector<std::string> out;
    for (const std::string& call : factory_.log.calls) {
      if (call.rfind("ExecScriptEx ", 0) == 0)
        out.push_back(call.substr(13, call.size() - 15));
    }
    factory_.log.calls.clear();
    return out;
  }
  void Register(const char16_t* key, const char* callback) {
    Json::Value args;
    args["callbackName"] = callback;
    window_->bridge().OnCtrlInvokeTransfer(key, args, vq::text::from_utf8(callback));
  }
  std::unique_ptr<PipePeer> Connect() {
    auto peer = std::make_unique<PipePeer>(server_->path(), [&] { return !server_->ConnectedClients().empty(); });
    EXPECT_TRUE(peer->ok());
    peer->Register("Probe");
    peer->FramesAfterQuiet();  // the registration has arrived
    return peer;
  }

  static testing::ServiceSkinSession* session_;
  vq::platform::ScopedTempFolder runtime_;
  testing::RecordingServices services_;
  testing::FakeFactory factory_;
  std::function<void(Connectivity)> network_;
  std::vector<std::u16string> cookie_urls_;
  std::function<void(bool, std::vector<Cookie>)> cookie_answer_;
  std::unique_ptr<NuvUserServer> server_;
  NuvCommonWnd* window_ = nullptr;
};
testing::ServiceSkinSession* CommonWindowTest::session_ = nullptr;

TEST_F(CommonWindowTest, TheUserIsFetchedOnRegistrationAndHourlyWhileSignedIn) {
  EXPECT_FALSE(vq::win::is_window_visible(window_->GetHwnd())) << "the common page is hidden";
  PageCalls();
  Register(u"IntlCommonRegisterGetUserInfo", "onGetUser");
  EXPECT_EQ(PageCalls(), std::vector<std::string>{R"(onGetUser({"appName":"IntlLoginServer","code":0}))"});

  // Nobody signed in: the hour passes without a fetch, and passes again.
  desktop().advance(3600s);
  desktop().pump_until_idle();
  desktop().advance(3600s);
  desktop().pump_until_idle();
  EXPECT_TRUE(PageCalls().empty());

  // The page reports a user; from then on every hour fetches it again.
  Json::Value user;
  user["callbackName"] = "onNotified";
  user["logged_in"] = true;
  user["user"]["uid"] = "42";
  user["user"]["display_name"] = "Tester";
  window_->bridge().OnCtrlInvokeTransfer(u"intlcommonnotifyuserinfo", user, u"onNotified");
  EXPECT_TRUE(server_->IsLoggedIn());
  EXPECT_EQ(PageCalls(), std::vector<std::string>{R"(onNotified({"code":0}))"});
  desktop().advance(3599s);
  desktop().pump_until_idle();
  EXPECT_TRUE(PageCalls().empty()) << "the hour counts from the last fetch";
  desktop().advance(1s);
  desktop().pump_until_idle();
  EXPECT_EQ(PageCalls(), std::vector<std::string>{R"(onGetUser({"appName":"IntlLoginServer","code":0}))"});
}

TEST_F(CommonWindowTest, RequestsGoToTheRegisteredCallbacksAndAreAnsweredWhenThereIsNone) {
  auto peer = Connect();
  WndRequest login;
  login.appName = u"Probe";
  login.traceID = u"t-login";
  login.hWnd = 77;
  window_->ShowLoginWnd(login);
  const std::vector<Json::Value> frames = peer->Frames(1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]["commandType"].asInt(), 4);
  EXPECT_EQ(frames[0]["params"]["type"].asInt(), kWndEventLogin);
  EXPECT_EQ(frames[0]["params"]["hWnd"].asInt(), 0);
  EXPECT_EQ(frames[0]["params"]["traceID"].asString(), "t-login");
  EXPECT_EQ(frames[0]["params"]["appendMsg"].asString(), to_utf8(kPageNotReadyText));

  for (const char16_t* key :
       {u"IntlCommonRegisterLogout", u"IntlCommonRegisterTrackEvent", u"IntlCommonRegisterShowLoginWnd",
        u"IntlCommonRegisterShowCustomWnd", u"IntlCommonRegisterShowAccountWnd"}) {
    Register(key, to_utf8(key).substr(18).c_str());
  }
  PageCalls();
  CustomWndRequest custom;
  custom.appName = u"Probe";
  custom.traceID = u"t-custom";
  window_->ShowLoginWnd(login);
  window_->ShowAccountWnd(login);
  window_->ShowCustomWnd(custom, 90);
  window_->Logout(u"Probe");
  window_->TrackEvent(3, u"p=1");
  window_->Logout(u"");
  EXPECT_EQ(
      PageCalls(),
      (std::vector<std::string>{
          R"(ShowLoginWnd({"appGroup":"","appName":"Probe","code":0,"hWnd":77,"topmost":false,"traceID":"t-login","urlAppend":""}))",
          R"(ShowAccountWnd({"appGroup":"","appName":"Probe","code":0,"hWnd":77,"topmost":false,"traceID":"t-login","urlAppend":""}))",
          R"(ShowCustomWnd({"appGroup":"","appName":"Probe","code":0,"hWnd":0,"topmost":false,"traceID":"t-custom","urlAppend":"","wndID":90}))",
          R"(Logout({"appName":"Probe","code":0}))",
          R"(TrackEvent({"code":0,"event":3,"params":"p=1"}))",
      }));
  EXPECT_EQ(peer->FramesAfterQuiet().size(), 1u) << "registered callbacks answer through the page";
}

TEST_F(CommonWindowTest, AWindowRequestWhoseScriptNeverReachesThePageIsAnsweredNotReadyOnce) {
  auto peer = Connect();
  for (const char16_t* key :
       {u"IntlCommonRegisterShowLoginWnd", u"IntlCommonRegisterShowAccountWnd", u"IntlCommonRegisterShowCustomWnd"}) {
    Register(key, to_utf8(key).substr(18).c_str());
  }
  WndRequest request;
  request.appName = u"Probe";
  request.hWnd = 77;
  CustomWndRequest custom;
  custom.appName = u"Probe";
  struct Case {
    const char* name;
    std::function<void(const std::u16string& trace)> ask;
    int type;
  };
  const Case cases[] = {
      {"login",
       [&](const std::u16string& trace) {
         request.traceID = trace;
         window_->ShowLoginWnd(request);
       },
       kWndEventLogin},
      {"account",
       [&](const std::u16string& trace) {
         request.traceID = trace;
         window_->ShowAccountWnd(request);
       },
       kWndEventAccount},
      {"custom",
       [&](const std::u16string& trace) {
         custom.traceID = trace;
         window_->ShowCustomWnd(custom, 90);
       },
       kWndEventCustom},
  };
  std::function<void()> kept;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageCalls();
    factory_.log.on_lost.clear();
    const size_t before = peer->FramesAfterQuiet().size();
    const std::string trace = std::string("t-lost-") + c.name;
    c.ask(vq::text::from_utf8(trace));
    ASSERT_EQ(PageCalls().size(), 1u);
    ASSERT_EQ(factory_.log.on_lost.size(), 1u);
    ASSERT_TRUE(factory_.log.on_lost[0]) << "the script says when it is lost";
    EXPECT_EQ(peer->FramesAfterQuiet().size(), before) << "the page answers while its script lives";

    factory_.log.on_lost[0]();
    const std::vector<Json::Value> frames = peer->Frames(before + 1);
    ASSERT_EQ(frames.size(), before + 1);
    const Json::Value& answer = frames.back();
    EXPECT_EQ(answer["commandType"].asInt(), 4);
    EXPECT_EQ(answer["params"]["type"].asInt(), c.type);
    EXPECT_EQ(answer["params"]["traceID"].asString(), trace);
    EXPECT_EQ(answer["params"]["hWnd"].asInt(), 0);
    EXPECT_EQ(answer["params"]["appendMsg"].asString(), to_utf8(kPageNotReadyText));
    EXPECT_EQ(peer->FramesAfterQuiet().size(), before + 1) << "one answer";
    kept = factory_.log.on_lost[0];
  }

  // Lost after the window went: nobody is left to answer, and nothing is touched.
  factory_.log.on_lost.clear();
  server_.reset();
  window_ = nullptr;
  desktop().pump_until_idle();
  kept();
}

TEST_F(CommonWindowTest, AWindowRequestIsAnsweredOnceWhateverHappensToItsScript) {
  // A script reaches the page at least once: a host that died before
  // confirming it may have run it, and its loss may be told after all.
  auto peer = Connect();
  for (const char16_t* key :
       {u"IntlCommonRegisterShowLoginWnd", u"IntlCommonRegisterShowAccountWnd", u"IntlCommonRegisterShowCustomWnd"}) {
    Register(key, to_utf8(key).substr(18).c_str());
  }
  struct Kind {
    const char* name;
    std::function<void(const std::u16string& trace)> ask;
    const char16_t* page_key;  // the page's answer
    std::string effect;
  };
  const Kind kinds[] = {
      {"login",
       [&](const std::u16string& trace) {
         WndRequest request;
         request.appName = u"Probe";
         request.traceID = trace;
         window_->ShowLoginWnd(request);
       },
       u"openLoginWnd", "showlogin Probe"},
      {"account",
       [&](const std::u16string& trace) {
         WndRequest request;
         request.appName = u"Probe";
         request.traceID = trace;
         window_->ShowAccountWnd(request);
       },
       u"openAccountWnd", "showaccount Probe"},
      {"custom",
       [&](const std::u16string& trace) {
         CustomWndRequest request;
         request.appName = u"Probe";
         request.traceID = trace;
         window_->ShowCustomWnd(request, 90);
       },
       u"openCustomWnd", "custom https://page.test/c f"},
  };
  // What happens to the script, in order: "lost" (told so), "ran" (the page
  // answered).
  struct Fate {
    const char* name;
    std::vector<std::string> steps;
    bool page_answers;  // else the client hears "not ready"
  };
  const Fate fates[] = {
      {"lost, then run by a host that had taken it", {"lost", "ran"}, false},
      {"run, then lost with a host that never confirmed it", {"ran", "lost"}, true},
      {"run, then again in the next host", {"ran", "ran"}, true},
  };
  int n = 0;
  for (const Kind& kind : kinds) {
    for (const Fate& fate : fates) {
      SCOPED_TRACE(std::string(kind.name) + ", " + fate.name);
      const std::string trace = "t-once-" + std::to_string(++n);
      PageCalls();
      factory_.log.on_lost.clear();
      services_.effects.clear();
      const size_t before = peer->FramesAfterQuiet().size();
      kind.ask(vq::text::from_utf8(trace));
      ASSERT_EQ(factory_.log.on_lost.size(), 1u);
      for (const std::string& step : fate.steps) {
        if (step == "lost") {
          factory_.log.on_lost[0]();
        } else {
          Json::Value args;
          args["appName"] = "Probe";
          args["traceID"] = trace;
          args["url"] = "https://page.test/c";
          args["funcName"] = "f";
          window_->bridge().OnCtrlInvokeTransfer(kind.page_key, args, u"onOpened");
        }
      }
      const std::vector<Json::Value> frames = peer->FramesAfterQuiet();
      const size_t not_ready = frames.size() - before;
      const std::vector<std::string> page_answers = services_.effects;
      if (fate.page_answers) {
        EXPECT_EQ(page_answers, std::vector<std::string>{kind.effect});
        EXPECT_EQ(not_ready, 0u);
      } else {
        EXPECT_TRUE(page_answers.empty()) << ::testing::PrintToString(page_answers);
        ASSERT_EQ(not_ready, 1u);
        EXPECT_EQ(frames.back()["params"]["traceID"].asString(), trace);
        EXPECT_EQ(frames.back()["params"]["appendMsg"].asString(), to_utf8(kPageNotReadyText));
      }
    }
  }

  // A trace id asked for again is a new request, with an answer of its own.
  services_.effects.clear();
  kinds[0].ask(u"t-once-1");
  Json::Value args;
  args["appName"] = "Probe";
  args["traceID"] = "t-once-1";
  window_->bridge().OnCtrlInvokeTransfer(u"openLoginWnd", args, u"onOpened");
  EXPECT_EQ(services_.effects, std::vector<std::string>{"showlogin Probe"});

  // Signed in already, the page answers a login request with the reason:
  // that answer too comes only once.
  services_.signed_in = true;
  for (const bool lost_first : {false, true}) {
    SCOPED_TRACE(lost_first ? "signed in, lost first" : "signed in, run twice");
    const std::string trace = lost_first ? "t-once-in-lost" : "t-once-in-twice";
    factory_.log.on_lost.clear();
    services_.effects.clear();
    kinds[0].ask(vq::text::from_utf8(trace));
    ASSERT_EQ(factory_.log.on_lost.size(), 1u);
    if (lost_first)
      factory_.log.on_lost[0]();
    args["traceID"] = trace;
    window_->bridge().OnCtrlInvokeTransfer(u"openLoginWnd", args, u"onOpened");
    window_->bridge().OnCtrlInvokeTransfer(u"openLoginWnd", args, u"onOpened");
    EXPECT_EQ(services_.effects,
              lost_first ? std::vector<std::string>{} : std::vector<std::string>{"wndevent 2 Probe " + trace});
  }
}

TEST_F(CommonWindowTest, CookiesArePublishedAsAJsonArrayAndAFailureKeepsTheOldOnes) {
  struct Case {
    const char* name;
    bool ok;
    std::vector<Cookie> cookies;
    std::string published;
  };
  const Case cases[] = {
      {"none", true, {}, "[]"},
      {"one",
       true,
       {{u"sid", u"v1", u".account.test", u"/", u"Wed, 01 Jan 2031 00:00:00 GMT", true, true}},
       R"([{"Domain":".account.test","Expires":"Wed, 01 Jan 2031 00:00:00 GMT","HttpOnly":true,"Name":"sid","Path":"/","Secure":true,"Value":"v1"}])"},
      {"a failed answer",
       false,
       {},
       R"([{"Domain":".account.test","Expires":"Wed, 01 Jan 2031 00:00:00 GMT","HttpOnly":true,"Name":"sid","Path":"/","Secure":true,"Value":"v1"}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_->GetCookie(u"https://account.test/");
    ASSERT_TRUE(cookie_answer_);
    cookie_answer_(c.ok, c.cookies);
    EXPECT_EQ(to_utf8(server_->UserInfo().cookies), c.published);
  }
  EXPECT_EQ(cookie_urls_.back(), u"https://account.test/");
}

TEST_F(CommonWindowTest, OnlyTheWayBackToTheInternetLoadsAPageThatIsNotShown) {
  ASSERT_TRUE(network_);
  struct Case {
    const char* name;
    int state;
    Connectivity connectivity;
    bool reloads;
  };
  const Case cases[] = {
      {"still loading, the Internet is back", kStateLoading, Connectivity::full, true},
      {"failed, only the local network", kStateError, Connectivity::local, false},
      {"failed, the Internet is back", kStateError, Connectivity::full, true},
      {"shown, the Internet is back", kStatePage, Connectivity::full, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_->SetViewState(c.state);
    factory_.log.calls.clear();
    network_(c.connectivity);
    desktop().pump_until_idle();
    bool reloaded = false;
    for (const std::string& call : factory_.log.calls)
      reloaded = reloaded || call == "Refresh" || call.rfind("Navigate", 0) == 0 || call.rfind("Create", 0) == 0;
    EXPECT_EQ(reloaded, c.reloads) << ::testing::PrintToString(factory_.log.calls);
  }
}

TEST_F(CommonWindowTest, TheIdleTimerEndsTheLoopOnlyWithoutClients) {
  auto peer = Connect();
  window_->SetIdleExitTimer(true, false);
  desktop().advance(2s);
  EXPECT_EQ(desktop().pump_until_idle(), std::nullopt) << "a client is connected";
  // The last client's leaving arms the short delay.
  peer->Close();
  ASSERT_TRUE(login_testing::PumpUntil([&] { return server_->ConnectedClients().empty(); }));
  desktop().advance(1999ms);
  EXPECT_EQ(desktop().pump_until_idle(), std::nullopt);
  desktop().advance(1ms);
  EXPECT_EQ(desktop().pump_until_idle(), std::optional<int32_t>(0));
  // The long delay, as at start-up.
  window_->SetIdleExitTimer(true, true);
  desktop().advance(9s);
  EXPECT_EQ(desktop().pump_until_idle(), std::nullopt);
  desktop().advance(1s);
  EXPECT_EQ(desktop().pump_until_idle(), std::optional<int32_t>(0));
}

}  // namespace
}  // namespace nuv_page
