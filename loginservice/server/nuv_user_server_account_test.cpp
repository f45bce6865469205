#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/json_utils.h"
#include "http/http_test_support.h"
#include "loginservice/downloads/login_server_paths.h"
#include "loginservice/downloads/nuv_downloader.h"
#include "loginservice/server/account_user_info.h"
#include "loginservice/server/nuv_user_server.h"
#include "loginservice/server/user_server_test_support.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/net/testing/test_http_server.h"
#include "platform/text/utf.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"

namespace {

using login_testing::PipePeer;
using login_testing::PumpUntil;
namespace win = vq::win;

Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(JsonParseText(text.c_str(), value)) << text;
  return value;
}

// An account object as the pages report it.
Json::Value Account(const std::string& uid, const std::string& name = "Tester") {
  return ParseJson(R"({"logged_in":true,"appName":"Probe","user":{"uid":")" + uid + R"(","email":"t@x.test",)" +
                   R"("display_name":")" + name + R"(","avatar_url":"https://cdn.test/)" + uid + R"(.png","vip":2}})");
}

TEST(AccountUserInfo, AccountObjectsFillOrClearTheRecord) {
  struct Case {
    const char* name;
    const char* account;
    bool signed_in;
    const char* uid;
  };
  const Case cases[] = {
      {"signed in", R"({"logged_in":true,"user":{"uid":"u1","email":5}})", true, "u1"},
      {"signed out", R"({"logged_in":false,"user":{"uid":"u1"}})", false, ""},
      {"flag as text", R"({"logged_in":"true","user":{"uid":"u1"}})", false, ""},
      {"no user object", R"({"logged_in":true,"user":"u1"})", false, ""},
      {"not an object", R"([1])", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AccountUserInfo record;
    record.cookies = u"k=v";
    record.avatarPath = u"/a.png";
    record.uid = u"old";
    ParseAccountUser(ParseJson(c.account), &record);
    EXPECT_EQ(record.bLogin, c.signed_in);
    EXPECT_EQ(record.uid, vq::text::from_utf8(c.uid));
    EXPECT_EQ(record.email, u"") << "a number is no text";
    EXPECT_EQ(record.cookies, c.signed_in ? u"k=v" : u"") << "cookies follow their own message";
    EXPECT_EQ(record.avatarPath, c.signed_in ? u"/a.png" : u"");
    if (c.signed_in) {
      EXPECT_EQ(ParseJson(vq::text::to_utf8(record.userOriginals)), ParseJson(c.account)["user"]);
    }
  }
}

TEST(AccountUserInfo, TheObjectOfASignedOutRecordHasEveryKeyEmpty) {
  const Json::Value params = roro_vov_ozo::UserInfoParamsObject(AccountUserInfo{});
  EXPECT_EQ(params, ParseJson(R"({"bLogin":false,"uid":"","email":"","cookies":"","nickName":"","avatarUrl":"",)"
                              R"("avatarPath":"","userOriginals":""})"));
  const Json::Value envelope = ParseJson(vq::text::to_utf8(roro_vov_ozo::BuildUserInfoMessage(AccountUserInfo{}, 2)));
  EXPECT_EQ(envelope["pipeMsgType"], 1);
  EXPECT_EQ(envelope["msgInfoType"], 2);
  EXPECT_EQ(envelope["params"], params);
}

// What the page windows of this thread were told.
std::vector<win::WParam>& PageNotices() {
  static std::vector<win::WParam> notices;
  return notices;
}

win::LResult PageProc(win::Hwnd hwnd, uint32_t message, win::WParam wparam, win::LParam lparam) {
  if (message == WM_PAGE_NOTIFY) {
    PageNotices().push_back(wparam);
    return 0;
  }
  return win::def_window_proc(hwnd, message, wparam, lparam);
}

class AccountMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(temp_.path().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", temp_.path().c_str(), 1);
    NuvUserServer::Collaborators c;
    c.make_common_page = [this](NuvUserServer&) {
      return std::make_unique<login_testing::RecordingCommonPage>(&page_calls_);
    };
    c.make_window_managers = [this](NuvUserServer&) {
      return std::make_unique<login_testing::RecordingWindowManagers>(&page_calls_);
    };
    c.download_avatar = [this](const std::u16string& url) {
      page_calls_.push_back("Avatar " + vq::text::to_utf8(url));
    };
    c.account_site = [] { return std::u16string(u"https://account.test/"); };
    server_ = std::make_unique<NuvUserServer>(std::move(c));
    ASSERT_EQ(server_->StartServing(u"Probe"), NuvUserServer::StartResult::serving);
    static const bool registered = win::register_class(win::WndClass{0, &PageProc, {}, u"TestPageWindow"});
    ASSERT_TRUE(registered);
    page_ = win::create_window_ex(0, u"TestPageWindow", u"", 0, 0, 0, 0, 0, win::HWND_MESSAGE, 0, nullptr);
    server_->AddPageWindow(page_);
    server_->AddPageWindow(page_);  // kept once
    peer_ = std::make_unique<PipePeer>(server_->path(), [&] { return server_->ConnectedClients().size() == 1; });
    ASSERT_TRUE(peer_->ok());
  }
  void TearDown() override { win::destroy_window(page_); }

  vq::platform::ScopedTempFolder temp_;
  std::vector<std::string> page_calls_;
  std::unique_ptr<NuvUserServer> server_;
  win::Hwnd page_;
  std::unique_ptr<PipePeer> peer_;
};

TEST_F(AccountMessagesTest, EachChangeSendsItsMessage) {
  struct Step {
    const char* name;
    std::function<void(NuvUserServer&)> call;
    std::vector<int> sent;  // "msgInfoType" of each message, in order
    std::vector<std::string> calls;
    std::vector<win::WParam> notices;
    std::function<void(const Json::Value& params)> check;  // of the last message
  };
  const Step steps[] = {
      {"a sign-in reported as signed out",
       [](NuvUserServer& s) { s.FiresLogin(ParseJson(R"({"logged_in":false,"user":{"uid":"u1"}})")); },
       {},
       {},
       {},
       nullptr},
      {"a sign-in",
       [](NuvUserServer& s) { s.FiresLogin(Account("u1")); },
       {1},
       {"Avatar https://cdn.test/u1.png", "TrackEvent 0 Probe"},
       {kPageNotifyLogin},
       [](const Json::Value& p) {
         EXPECT_EQ(p["bLogin"], true);
         EXPECT_EQ(p["nickName"], "Tester");
         EXPECT_EQ(ParseJson(p["userOriginals"].asString())["vip"], 2);
       }},
      {"the same user again",
       [](NuvUserServer& s) { s.FiresUserInfo(Account("u1", "Renamed")); },
       {5},
       {"Avatar https://cdn.test/u1.png"},
       {},
       [](const Json::Value& p) { EXPECT_EQ(p["nickName"], "Renamed"); }},
      {"the uid in other letter case",
       [](NuvUserServer& s) { s.FiresUserInfo(Account("U1")); },
       {5},
       {"Avatar https://cdn.test/U1.png"},
       {},
       nullptr},
      {"new cookies",
       [](NuvUserServer& s) { s.SetCookies(u"[{\"Name\":\"sid\"}]"); },
       {4},
       {},
       {kPageNotifyCookies},
       [](const Json::Value& p) { EXPECT_EQ(p["cookies"], "[{\"Name\":\"sid\"}]"); }},
      {"an avatar file",
       [](NuvUserServer& s) { s.SetAvatarPath(u"/cache/a.png"); },
       {8},
       {},
       {},
       [](const Json::Value& p) { EXPECT_EQ(p["avatarPath"], "/cache/a.png"); }},
      {"the same file in other case", [](NuvUserServer& s) { s.SetAvatarPath(u"/CACHE/A.PNG"); }, {}, {}, {}, nullptr},
      {"another user",
       [](NuvUserServer& s) { s.FiresUserInfo(Account("u2")); },
       {3},
       {"GetCookie https://account.test/", "Avatar https://cdn.test/u2.png"},
       {},
       [](const Json::Value& p) {
         EXPECT_EQ(p["uid"], "u2");
         EXPECT_EQ(p["cookies"], "") << "the old user's cookies are not sent";
       }},
      {"a user whose uid has an s and a k",
       [](NuvUserServer& s) { s.FiresUserInfo(Account("sk")); },
       {3},
       {"GetCookie https://account.test/", "Avatar https://cdn.test/sk.png"},
       {},
       nullptr},
      {"their cookies",
       [](NuvUserServer& s) { s.SetCookies(u"[{\"Name\":\"sid\"}]"); },
       {4},
       {},
       {kPageNotifyCookies},
       nullptr},
      {"a uid that only Unicode folds to theirs (long s, Kelvin sign) is another user",
       [](NuvUserServer& s) { s.FiresUserInfo(Account("\u017F\u212A")); },
       {3},
       {"GetCookie https://account.test/", "Avatar https://cdn.test/\u017F\u212A.png"},
       {},
       [](const Json::Value& p) {
         EXPECT_EQ(p["uid"], "\u017F\u212A");
         EXPECT_EQ(p["cookies"], "") << "the other user's cookies are not sent";
       }},
      {"no cookies",
       [](NuvUserServer& s) { s.SetCookies(u""); },
       {4},
       {},
       {kPageNotifyCookies},
       [](const Json::Value& p) { EXPECT_EQ(p["cookies"], ""); }},
      {"signed out on refresh",
       [](NuvUserServer& s) { s.FiresUserInfo(ParseJson(R"({"logged_in":false})")); },
       {2},
       {"TrackEvent 1 "},
       {},
       [](const Json::Value& p) { EXPECT_EQ(p, roro_vov_ozo::UserInfoParamsObject(AccountUserInfo{})); }},
      {"still signed out",
       [](NuvUserServer& s) { s.FiresUserInfo(ParseJson(R"({"logged_in":false})")); },
       {},
       {},
       {},
       nullptr},
      {"signed in on refresh",
       [](NuvUserServer& s) { s.FiresUserInfo(Account("u3")); },
       {1},
       {"TrackEvent 0 ", "GetCookie https://account.test/", "Avatar https://cdn.test/u3.png"},
       {},
       nullptr},
      {"a sign-out",
       [](NuvUserServer& s) { s.FiresLogout(u"Probe"); },
       {2},
       {"TrackEvent 1 Probe"},
       {kPageNotifyLogout},
       [](const Json::Value& p) { EXPECT_EQ(p["bLogin"], false); }},
  };
  size_t seen = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    page_calls_.clear();
    PageNotices().clear();
    step.call(*server_);
    const std::vector<Json::Value> frames =
        step.sent.empty() ? peer_->FramesAfterQuiet() : peer_->Frames(seen + step.sent.size());
    ASSERT_EQ(frames.size(), seen + step.sent.size());
    for (size_t i = 0; i < step.sent.size(); ++i) {
      EXPECT_EQ(frames[seen + i]["pipeMsgType"], 1);
      EXPECT_EQ(frames[seen + i]["msgInfoType"], step.sent[i]);
    }
    seen = frames.size();
    if (step.check)
      step.check(frames.back()["params"]);
    PumpUntil([&] { return PageNotices().size() >= step.notices.size(); });
    EXPECT_EQ(PageNotices(), step.notices);
    EXPECT_EQ(page_calls_, step.calls);
  }
}

TEST_F(AccountMessagesTest, AClientThatConnectsWhileSignedInHearsOfTheUserAtOnce) {
  server_->FiresLogin(Account("u1"));
  PipePeer late(server_->path(), [&] { return server_->ConnectedClients().size() == 2; });
  const std::vector<Json::Value> frames = late.Frames(1);
  ASSERT_EQ(frames.size(), 1u) << "before it registered";
  EXPECT_EQ(frames[0]["msgInfoType"], 1);
  EXPECT_EQ(frames[0]["params"]["uid"], "u1");
}

// The avatar through the real downloader: an http(s) address is fetched and
// its file reported; a file:// address is never read.
class AvatarDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vq::http_testing::LoadNetworkLibrary());
    ASSERT_TRUE(http_.ok()) << http_.error();
    ::chmod(runtime_.path().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    NuvUserServer::Collaborators c;
    c.download_avatar = [this](const std::u16string& url) { nuv_.DownloadAvatar(url); };
    c.account_site = [] { return std::u16string(); };
    server_ = std::make_unique<NuvUserServer>(std::move(c));
    nuv_.SetAvatarPathReceiver([this](const std::u16string& path) { server_->SetAvatarPath(path); });
    ASSERT_EQ(server_->StartServing(u"Probe"), NuvUserServer::StartResult::serving);
    peer_ = std::make_unique<PipePeer>(server_->path(), [&] { return server_->ConnectedClients().size() == 1; });
  }
  Json::Value SignIn(const std::string& avatar_url) {
    Json::Value account = Account("u1");
    account["user"]["avatar_url"] = avatar_url;
    return account;
  }

  vq::http_testing::ScopedNetworkHome home_;
  vq::platform::ScopedTempFolder runtime_;
  vq::net::testing::TestHttpServer http_;
  HttpMsgCallbackSink<CECHttpDownloader> downloader_;
  NuvDownloader nuv_{downloader_};
  std::unique_ptr<NuvUserServer> server_;
  std::unique_ptr<PipePeer> peer_;
};

TEST_F(AvatarDownloadTest, AWebAvatarIsFetchedAndAFileAvatarIsNot) {
  const std::string secret = runtime_.path() + "/secret.png";
  std::ofstream(secret) << "not for the pages";
  server_->FiresLogin(SignIn("file://" + secret));
  ASSERT_TRUE(PumpUntil([&] { return downloader_.TaskCount() == 0; }));
  const std::vector<Json::Value> after_file = peer_->FramesAfterQuiet();
  ASSERT_EQ(after_file.size(), 1u) << "information 1 only, no avatar";
  EXPECT_FALSE(vq::platform::is_regular_file(vq::text::to_utf8(
      NuvDownloader::AvatarFileName(GetLoginServerDataPath(u"user"), vq::text::from_utf8("file://" + secret)))));

  http_.Handle("/a.png", vq::net::testing::HttpResponse{200, "PNG bytes"});
  const std::string url = http_.url("/a.png");
  server_->FiresUserInfo(SignIn(url));
  const std::vector<Json::Value> frames = peer_->Frames(3);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[1]["msgInfoType"], 5);
  EXPECT_EQ(frames[2]["msgInfoType"], 8);
  const std::string path = frames[2]["params"]["avatarPath"].asString();
  EXPECT_EQ(vq::platform::read_whole_file(path), "PNG bytes");
}

}  // namespace
