// The account bar inside the main window on the headless desktop: its face
// follows what the account client reports, each click asks for the
// service's window with a new trace id, and the answers are logged without
// user data.
#include "mainapp/windows/user_bar.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <set>
#include <string>
#include <vector>

#include "common/log_capture_test_support.h"
#include "mainapp/windows/main_wnd_test_support.h"
#include "platform/text/utf.h"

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
        return NuvUser::HRESULT{0};
      });
    return bar;
  }
  int Face() {
    auto* user = dynamic_cast<zuruva::ITabBox*>(Control(u"user"));
    return user != nullptr ? user->GetCurSel() : -1;
  }
  std::vector<Json::Value> sent_;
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
    EXPECT_EQ(params["appName"], vq::text::to_utf8(NuvUser::NuvUserClient::GetInstance().app_info.name));
    EXPECT_EQ(params["topmost"], false);
    EXPECT_EQ(params["width"], 0);
    EXPECT_FALSE(params.isMember("hWnd")) << "the headless desktop has no server id";
    EXPECT_FALSE(params.isMember("wndTitle"));
  }
  EXPECT_EQ(ids.size(), 3u) << "a new trace id each time";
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

}  // namespace
