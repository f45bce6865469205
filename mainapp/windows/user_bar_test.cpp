// The account bar inside the main window on the headless desktop: its face
// follows what the account client reports, each click asks for the
// service's window with a new trace id, and the answers are logged without
// user data; and the same over the service's pipe.
#include "mainapp/windows/user_bar.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/app_paths.h"
#include "common/log_capture_test_support.h"
#include "common/text_utils.h"
#include "mainapp/windows/main_wnd_test_support.h"
#include "platform/process/run_process.h"
#include "platform/text/utf.h"
#include "userpipe/pipe_envelope.h"
#include "userpipe/pipe_records.h"

namespace {

using namespace vq::win;
using vq::testing::LogCapture;

class UserBar : public vq::testing::MainWndFixture {
 protected:
  void TearDown() override {
    Push(2, R"({})");  // signed out again for the next test
    vq::testing::MainWndFixture::TearDown();
  }
  // The account client receives an information message from the service.
  void Push(int info, const std::string& params) {
    const std::string message =
        R"({"pipeMsgType":1,"msgInfoType":)" + std::to_string(info) + R"(,"params":)" + params + "}";
    NuvUser::NuvUserClient::GetInstance().OnMessage(0, message);
    session_.desktop().pump_until_idle();
  }
  // The main window's bar, sending into `sent`.
  CUserBar* Bar() {
    CUserBar* bar = Window()->UserBar();
    if (bar != nullptr)
      bar->SetSenderForTesting([this](std::string_view text) {
        Json::Value root;
        Json::Reader().parse(std::string(text), root);
        sent_.push_back(root);
        sent_text_.emplace_back(text);
        return NuvUser::HRESULT{0};
      });
    return bar;
  }
  int Face() {
    auto* user = dynamic_cast<zuruva::ITabBox*>(Control(u"user"));
    return user != nullptr ? user->GetCurSel() : -1;
  }
  std::vector<Json::Value> sent_;
  std::vector<std::string> sent_text_;
};

TEST_F(UserBar, WithoutTheServiceALoginIsOnlyLogged) {
  Start();
  SendDiskDocument();
  const size_t mark = LogCapture::Mark();
  Click(u"btn_unlogin");
  EXPECT_TRUE(LogCapture::Has(mark, u"CUserBar::doLogin", u"DoLogin failed"));
  EXPECT_EQ(Face(), 0) << "hb_unlogin stays";
}

TEST_F(UserBar, TheFaceFollowsTheAccountClient) {
  vq::testing::RecordedTelemetry telemetry;
  ASSERT_TRUE(telemetry.ready());
  Start();
  SendDiskDocument();
  ASSERT_NE(Bar(), nullptr);
  EXPECT_EQ(Face(), 0);
  (void)telemetry.TakeTypes();
  Push(1, R"({"bLogin":true,"nickName":"Tester","uid":"42","avatarPath":""})");
  EXPECT_EQ(Face(), 1) << "hb_login";
  auto* name = dynamic_cast<zuruva::ILabel*>(Control(u"user_name"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::u16string(name->GetText()), u"Tester");
  EXPECT_EQ(telemetry.TakeTypes(), std::vector<std::u16string>{u"client_login"});
  Push(5, R"({"bLogin":true,"nickName":"Tester Two"})");
  EXPECT_EQ(std::u16string(name->GetText()), u"Tester Two") << "a refresh redraws";
  Push(2, R"({})");
  EXPECT_EQ(Face(), 0) << "signed out";
  EXPECT_TRUE(sent_.empty()) << "following the client sends nothing";
}

TEST_F(UserBar, EachClickSendsARequestWithANewTraceId) {
  Start();
  SendDiskDocument();
  ASSERT_NE(Bar(), nullptr);
  Push(1, R"({"bLogin":true,"nickName":"Tester"})");
  const size_t mark = LogCapture::Mark();
  Click(u"head_img");
  Click(u"user_name");
  Push(2, R"({})");
  Click(u"btn_unlogin");
  ASSERT_EQ(sent_.size(), 3u);
  std::set<std::string> ids;
  const int commands[] = {3, 3, 0};
  for (size_t i = 0; i < sent_.size(); ++i) {
    SCOPED_TRACE(i);
    const Json::Value& params = sent_[i]["params"];
    EXPECT_EQ(sent_[i]["pipeMsgType"], 0);
    EXPECT_EQ(sent_[i]["commandType"], commands[i]);
    const std::string id = params["traceID"].asString();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEFabcdef"), std::string::npos);
    ids.insert(id);
    EXPECT_EQ(params["appName"], vq::text::to_utf8(NuvUser::NuvUserClient::GetInstance().app_info.appName));
    EXPECT_EQ(params["topmost"], false);
    EXPECT_EQ(params["width"], 0);
    EXPECT_FALSE(params.isMember("hWnd")) << "the headless desktop has no server id";
    EXPECT_FALSE(params.isMember("wndTitle"));
  }
  EXPECT_EQ(ids.size(), 3u) << "a new trace id each time";
  for (size_t i = 0; i < sent_text_.size(); ++i) {
    SCOPED_TRACE(i);
    const std::optional<roro_vov_ozo::PipeMessage> message = roro_vov_ozo::ParsePipeMessage(sent_text_[i]);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->code, commands[i]);
    FuncWndRequest expected;
    expected.traceID = vq::text::from_utf8(sent_[i]["params"]["traceID"].asString());
    expected.appName = NuvUser::NuvUserClient::GetInstance().app_info.appName;
    expected.appGroup = NuvUser::NuvUserClient::GetInstance().app_info.appGroup;
    EXPECT_EQ(roro_vov_ozo::ReadWndRequest(message->envelope), expected) << "as the service reads it";
  }
  EXPECT_TRUE(
      LogCapture::Has(mark, u"CUserBar::doAccount",
                      u"DoAccount success with " + vq::text::from_utf8(sent_[0]["params"]["traceID"].asString())));
}

TEST_F(UserBar, AnswersAreLoggedByTraceIdAndWindowOnly) {
  Start();
  ASSERT_NE(Bar(), nullptr);
  struct Case {
    const char* name;
    std::string params;
    std::u16string line;
  };
  const Case cases[] = {
      {"a window", R"({"hWnd":3054,"type":1,"traceID":"AB12","appendMsg":"tester@example.org"})",
       u"DoFuncWnd success with BEE AB12"},
      {"no window", R"({"hWnd":0,"traceID":"CD34","appendMsg":"tester@example.org"})", u"DoFuncWnd failed with CD34"},
      {"a window id of another type", R"({"hWnd":"3054","traceID":"EF56"})", u"DoFuncWnd failed with EF56"},
      {"a window id beyond 64 signed bits", R"({"hWnd":18446744073709551615,"traceID":"GH78"})",
       u"DoFuncWnd failed with GH78"},
      {"no params", R"("nothing")", u"DoFuncWnd failed with "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t mark = LogCapture::Mark();
    const std::string message = R"({"pipeMsgType":0,"commandType":4,"params":)" + c.params + "}";
    NuvUser::NuvUserClient::GetInstance().OnMessage(0, message);
    EXPECT_TRUE(LogCapture::Has(mark, u"CUserBar::OnFuncWndResponse", c.line));
    for (const vq::testing::LogLine& line : LogCapture::LinesSince(mark))
      EXPECT_EQ(line.message.find(u"example.org"), std::u16string::npos) << "no user data in the log";
  }
}

// The bar against a stand-in service process over the service's pipe: a
// login the service pushes shows, and a click reaches the service. The
// client is the process's own and makes its endpoint once, so this runs
// once per process (as ctest runs every test).
class UserBarOverThePipe : public UserBar {
 protected:
  void SetUp() override {
    UserBar::SetUp();
    setenv("VQ_FAKE_LOGIN_SERVER_DIR", temp_.path().c_str(), 1);
  }
  void TearDown() override {
    for (const std::string& line : Lines("starts.log"))
      if (line.rfind("listening ", 0) == 0)
        ::kill(std::stoi(line.substr(10)), SIGKILL);
    unsetenv("VQ_FAKE_LOGIN_SERVER_DIR");
    UserBar::TearDown();
  }
  std::vector<std::string> Lines(const char* file) const {
    std::ifstream in(temp_.path() + "/" + file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }
  // Another process's progress, looked at every 10 ms for 20 s at most.
  bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      session_.desktop().pump_until_idle();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }
};

TEST_F(UserBarOverThePipe, APushedLoginShowsAndAClickReachesTheService) {
  NuvUser::NuvUserClient& client = NuvUser::NuvUserClient::GetInstance();
  const std::string fake = vq::text::to_utf8(GetProgramFilePath(u"NuvLoginServerFake"));
  const std::string name = vq::text::to_utf8(client.app_info.appName);
  ASSERT_TRUE(
      vq::platform::run_process_and_wait(fake, {"--user_server=" + name}, std::chrono::milliseconds(0)).started);
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<std::string> lines = Lines("starts.log");
    return !lines.empty() && lines[0].rfind("listening ", 0) == 0;
  })) << "the service never listened";
  client.SetLoginServerPath(GetProgramFilePath(u"NuvLoginServerFake"));
  ASSERT_TRUE(client.StartLoginServer());
  ASSERT_TRUE(client.IsConnected());
  Start();
  SendDiskDocument();
  ASSERT_EQ(Face(), 0);

  Json::Value push(Json::objectValue);
  Json::Reader().parse(R"({"pipeMsgType":1,"msgInfoType":1,"params":{"bLogin":true,"nickName":"Tester"}})",
                       push["push"]);
  ASSERT_EQ(client.Send(WideToUtf8String(roro_vov_ozo::BuildPipeEnvelope(0, 99, push))), 0);
  ASSERT_TRUE(WaitFor([&] { return Face() == 1; })) << "the pushed login never showed";
  auto* nick = dynamic_cast<zuruva::ILabel*>(Control(u"user_name"));
  ASSERT_NE(nick, nullptr);
  EXPECT_EQ(std::u16string(nick->GetText()), u"Tester");

  Click(u"head_img");
  const auto account_request = [&] {
    for (const std::string& line : Lines("received.log"))
      if (line.find("\"commandType\":3") != std::string::npos)
        return line;
    return std::string();
  };
  ASSERT_TRUE(WaitFor([&] { return !account_request().empty(); })) << "the service never got the request";
  Json::Value request;
  ASSERT_TRUE(Json::Reader().parse(account_request(), request));
  EXPECT_EQ(request["params"]["traceID"].asString().size(), 32u);
  EXPECT_EQ(request["params"]["appName"], name);
}

}  // namespace
