// The account service end to end: a client application asks for the login
// window, the page signs the user in, and the clients (the probe and the
// main program's own account client) learn the nickname, cookies and
// avatar; the account page reports and survives the browser host's death;
// a sign-in through the user's browser comes back through the service's URL
// scheme; the service and its host end after the last client.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/json_utils.h"
#include "loginservice/downloads/login_server_paths.h"
#include "loginservice/downloads/nuv_downloader.h"
#include "mainapp/scancore/nuv_user_client.h"
#include "makerbase/text_routines.h"
#include "platform/text/utf.h"
#include "platform/window/message_loop.h"
#include "tools/account_e2e/account_e2e_test_support.h"

namespace account_e2e {
namespace {

using vq::platform::testing::ChildProcess;

// The main program's view of the sign-in.
class SignInObserver final : public NuvUser::IUserClientCtrl {
 public:
  explicit SignInObserver(NuvUser::NuvUserClient& client) : client_(client) { client_.AddObserver(this); }
  ~SignInObserver() override { client_.RemoveObserver(this); }
  void OnLogin() override { nickname = vq::text::to_utf8(client_.GetUserInfo().nickName); }
  void OnLogout() override {}
  void OnUserSwitched() override {}
  void OnUserInfoRefreshed() override {}
  std::string nickname;

 private:
  NuvUser::NuvUserClient& client_;
};

// The information messages `information` among the frames from `from` on.
int Count(const std::vector<Json::Value>& frames, int information, size_t from = 0) {
  int count = 0;
  for (size_t i = from; i < frames.size(); ++i)
    count += frames[i]["pipeMsgType"] == 1 && frames[i]["msgInfoType"] == information ? 1 : 0;
  return count;
}

// The cookie information message `cookies` lists the test site's session
// cookie and nothing else.
void ExpectTheSessionCookieAlone(const Json::Value& cookies) {
  Json::Value list;
  ASSERT_TRUE(JsonParseText(cookies["params"]["cookies"].asString().c_str(), list));
  ASSERT_TRUE(list.isArray());
  ASSERT_EQ(list.size(), 1u) << list;
  EXPECT_EQ(list[0]["Name"], "sid");
  EXPECT_EQ(list[0]["Value"], "s-42");
}

TEST_F(AccountServiceEndToEnd, TheLoginPageSignsTheUserInAndEveryClientLearnsIt) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  // The main program's client joins the same service.
  NuvUser::NuvUserClient client;
  client.app_info.appName = kApp;
  client.SetLoginServerPath(vq::text::from_utf8(Program("NuvLoginServer")));
  SignInObserver observer(client);
  pump = [] { vq::win::MessageLoop().run_until_idle(); };
  ASSERT_TRUE(client.StartLoginServer());
  ASSERT_TRUE(WaitUntil([&] { return client.IsConnected(); }, 30s)) << "the main program's client connects";

  // The login window shows its page.
  const int64_t window = OpenWindow(0, "trace-show", "&act=show");
  ASSERT_NE(window, 0);
  ASSERT_TRUE(AwaitInformation(102, [](const Json::Value& params) { return params["shown"] == "Probe"; }));
  // The page fills the window below the window's own title bar.
  vq::win::Image shown;
  size_t marked = 0;
  const auto row_marked = [&](int32_t y) {
    int32_t count = 0;
    for (int32_t x = 0; x < shown.width; ++x)
      count += shown.at(x, y) == (0xff000000u | kLoginMarkerRgb) ? 1 : 0;
    return count;
  };
  EXPECT_TRUE(WaitUntil(
      [&] {
        shown = WindowOnScreen(window);
        marked = static_cast<size_t>(std::ranges::count(shown.pixels, 0xff000000u | kLoginMarkerRgb));
        return shown.height > 0 && marked * 2 > shown.pixels.size() && row_marked(0) == 0 &&
               row_marked(shown.height - 1) == shown.width;
      },
      30s))
      << "the page's colour covers " << marked << " of the window's " << shown.pixels.size()
      << " pixels; its first row " << (shown.height > 0 ? row_marked(0) : 0) << " of " << shown.width;
  if (const char* shots = std::getenv("VQ_SHOT_DIR")) {
    EXPECT_TRUE(vq::win::write_png(shown, true, std::string(shots) + "/account_login_window.png"));
  }

  // The same window, asked again, signs the user in and goes.
  const size_t from = FramesSoFar();
  EXPECT_EQ(OpenWindow(0, "trace-signin", "&act=signin"), window) << "one login window per application";
  const std::optional<Json::Value> signed_in = AwaitInformation(
      1, [](const Json::Value& params) { return params["nickName"] == "Tester"; }, from);
  ASSERT_TRUE(signed_in);
  EXPECT_EQ((*signed_in)["params"]["uid"], "42");
  const std::string avatar = Url("/avatar.png");
  EXPECT_EQ((*signed_in)["params"]["avatarUrl"], avatar);
  const std::optional<Json::Value> cookies = AwaitInformation(
      4, [](const Json::Value& params) { return params["cookies"].asString().find("\"sid\"") != std::string::npos; },
      from);
  ASSERT_TRUE(cookies);
  ASSERT_NO_FATAL_FAILURE(ExpectTheSessionCookieAlone(*cookies));
  const std::string avatar_path =
      vq::text::to_utf8(NuvDownloader::AvatarFileName(GetLoginServerDataPath(u"user"), vq::text::from_utf8(avatar)));
  const std::optional<Json::Value> picture = AwaitInformation(
      8, [&](const Json::Value& params) { return params["avatarPath"] == avatar_path; }, from);
  ASSERT_TRUE(picture);
  EXPECT_EQ(::access(avatar_path.c_str(), R_OK), 0) << avatar_path;
  EXPECT_TRUE(WaitUntil([&] { return !WindowExists(window); }, 30s)) << "the login window closes after a sign-in";
  EXPECT_TRUE(WaitUntil([&] { return observer.nickname == "Tester"; }, 30s))
      << "the main program's client saw \"" << observer.nickname << "\"";
}

TEST_F(AccountServiceEndToEnd, TheAccountPageReportsAgainAfterTheHostDiedAndASignOutEndsTheSession) {
  // The common page registers its callbacks again in the new host, here
  // after the account page has already reported.
  SlowCommonPageAfterTheFirst(3s);
  ASSERT_NO_FATAL_FAILURE(StartService());
  ASSERT_NO_FATAL_FAILURE(SignIn());
  const auto seen = [](const Json::Value& params) { return params["seen"] == "Tester"; };
  size_t from = FramesSoFar();
  ASSERT_NE(OpenWindow(3, "trace-account", ""), 0);
  ASSERT_TRUE(AwaitInformation(100, seen, from));

  const std::vector<pid_t> hosts = Hosts();
  ASSERT_EQ(hosts.size(), 1u) << "one browser host per client name";
  from = FramesSoFar();
  ASSERT_EQ(::kill(hosts[0], SIGKILL), 0);
  ASSERT_TRUE(AwaitInformation(100, seen, from)) << "the page is shown again by a new host";
  // The service asks the new host's common page who is signed in; the
  // session lives on the site, so the clients hear the same user again.
  // Only then does the page serve the service's requests.
  ASSERT_TRUE(AwaitInformation(
      5, [](const Json::Value& params) { return params["uid"] == "42"; }, from))
      << "the sign-in is checked again";
  EXPECT_EQ(Count(frames(), 2, from), 0);
  EXPECT_TRUE(WaitUntil([&] { return Hosts().size() == 1 && Hosts()[0] != hosts[0]; }, 10s));

  from = FramesSoFar();
  Json::Value request(Json::objectValue);
  request["traceID"] = "trace-logout";
  Command(1, request);
  const std::optional<Json::Value> signed_out = AwaitInformation(
      2, [](const Json::Value& params) { return params["bLogin"] == false && params["nickName"] == ""; }, from);
  EXPECT_TRUE(signed_out);
}

TEST_F(AccountServiceEndToEnd, ASessionThatDiedWithTheHostIsASignOutForEveryClient) {
  KnowTheUserByTheCookieOnly();
  ASSERT_NO_FATAL_FAILURE(StartService());
  ASSERT_NO_FATAL_FAILURE(SignIn());
  const std::vector<pid_t> hosts = Hosts();
  ASSERT_EQ(hosts.size(), 1u);
  // The session cookie lived in the host's memory only.
  const size_t from = FramesSoFar();
  ASSERT_EQ(::kill(hosts[0], SIGKILL), 0);
  ASSERT_TRUE(AwaitInformation(
      2, [](const Json::Value& params) { return params["bLogin"] == false && params["uid"] == ""; }, from))
      << "the clients hear that nobody is signed in any more";
  // The new host's pages agree.
  ASSERT_NE(OpenWindow(3, "trace-account", ""), 0);
  ASSERT_TRUE(AwaitInformation(
      100, [](const Json::Value& params) { return params["seen"] == ""; }, from));
  Drain(500ms);
  EXPECT_EQ(Count(frames(), 1, from) + Count(frames(), 5, from), 0) << "nothing says signed in since";
}

// A sign-in outlives the service and its browser host: the site's lasting
// session cookie, set just before the client left, is written as the host
// ends, and a service started again on the same profile hands its clients
// that cookie once the site knows the user by it.
TEST_F(AccountServiceEndToEnd, AServiceStartedOnASignedInProfileHandsItsClientsTheStoredCookies) {
  KnowTheUserByTheCookieOnly();
  KeepTheSessionForADay();
  ASSERT_NO_FATAL_FAILURE(StartService());
  ASSERT_NO_FATAL_FAILURE(SignIn());
  probe_->Close();
  EXPECT_EQ(service_->wait_for(30s), std::optional<int>(0)) << "the service ends after its last client";
  ASSERT_TRUE(WaitUntil([&] { return Hosts().empty(); }, 30s)) << "the browser host ends without clients";

  const size_t from = FramesSoFar();
  ASSERT_NO_FATAL_FAILURE(StartService());
  const std::optional<Json::Value> cookies = AwaitInformation(
      4, [](const Json::Value& params) { return params["cookies"].asString().find("\"sid\"") != std::string::npos; },
      from);
  ASSERT_TRUE(cookies) << "the stored session reaches the clients";
  ASSERT_NO_FATAL_FAILURE(ExpectTheSessionCookieAlone(*cookies));
  EXPECT_EQ(Count(frames(), 2, from), 0) << "nobody is told of a sign-out";
}

// The percent-escaped JSON of the parameter `name` of `url`.
Json::Value EscapedBlock(const std::string& url, const std::string& name) {
  const size_t start = url.find(name + "=");
  if (start == std::string::npos)
    return {};
  const size_t from = start + name.size() + 1;
  const std::string escaped = url.substr(from, url.find('&', from) - from);
  Json::Value value;
  JsonParseText(vq::text::to_utf8(UrlUnescape(escaped, 1)).c_str(), value);
  return value;
}

TEST_F(AccountServiceEndToEnd, ABrowserSignInComesBackOnceThroughTheSchemeAndTheServiceEndsAfterItsClient) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  const int64_t window = OpenWindow(0, "trace-browser", "&act=browser");
  ASSERT_NE(window, 0);
  const std::string opened = OpenedAddress();
  ASSERT_TRUE(opened.starts_with(Url("/browser/signin?webParams="))) << opened;
  const Json::Value web = EscapedBlock(opened, "webParams");
  EXPECT_EQ(web["webTraceID"], "web-7") << opened;
  EXPECT_EQ(web["from"], "login") << opened;
  const Json::Value client = EscapedBlock(opened, "clientParams");
  ASSERT_TRUE(client.isObject()) << opened;
  EXPECT_EQ(client["hWnd"], std::to_string(window)) << "the login window asked";
  EXPECT_EQ(client["scheme"], "nuvloginserver-probe");

  // The site sends the browser to the scheme; the desktop starts the
  // service's program with the address.
  Json::Value data(Json::objectValue);
  data["hWnd"] = client["hWnd"];
  data["clientTraceID"] = client["clientTraceID"];
  data["result"]["token"] = "r-1";
  const std::string callback =
      client["scheme"].asString() + "://cb?data=" +
      vq::text::to_utf8(
          UrlEscape(vq::text::from_utf8(Json::writeString(Json::StreamWriterBuilder(), data)), 1, kUrlEscapePercent));
  const size_t from = FramesSoFar();
  {
    ChildProcess hand_off(Program("NuvLoginServer"), {callback}, ServiceEnvironment());
    EXPECT_EQ(hand_off.wait_for(30s), std::optional<int>(0));
  }
  const std::optional<Json::Value> answer = AwaitInformation(
      101, [](const Json::Value& params) { return params["result"]["token"] == "r-1"; }, from);
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["params"]["code"], 0);
  EXPECT_EQ((*answer)["params"]["webTraceID"], "web-7");

  // The same address again: accepted once only.
  const std::string refused = "clientTraceID[" + client["clientTraceID"].asString() + "] not found in pending";
  {
    ChildProcess hand_off(Program("NuvLoginServer"), {callback}, ServiceEnvironment());
    EXPECT_EQ(hand_off.wait_for(30s), std::optional<int>(0));
  }
  EXPECT_TRUE(WaitUntil([&] { return LogLines(refused).size() == 1; }, 30s))
      << refused << " in\n"
      << [&] {
           std::string lines;
           for (const std::string& line : LogLines("[NuvBrowser]"))
             lines += line + "\n";
           return lines;
         }();
  Drain(500ms);
  EXPECT_EQ(Count(frames(), 101), 1) << "a second identical callback reports nothing";

  // The probe leaves: the service ends two seconds later, the host at its
  // next check for clients.
  ASSERT_EQ(Hosts().size(), 1u);
  probe_->Close();
  const auto left = std::chrono::steady_clock::now();
  EXPECT_EQ(service_->wait_for(30s), std::optional<int>(0)) << "the service ends after its last client";
  EXPECT_GE(std::chrono::steady_clock::now() - left, 1500ms) << "not before its two seconds";
  EXPECT_TRUE(WaitUntil([&] { return Hosts().empty(); }, 30s)) << "the browser host ends without clients";
}

}  // namespace
}  // namespace account_e2e
