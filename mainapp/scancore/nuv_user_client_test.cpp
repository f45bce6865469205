#include "mainapp/scancore/nuv_user_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/text_utils.h"
#include "userpipe/pipe_records.h"
#include "userpipe/testing/pipe_record_cases.h"

namespace NuvUser {
namespace {

// Notes every call, and what the cache held when it came.
class Observer final : public IUserClientCtrl {
 public:
  explicit Observer(NuvUserClient& client) : client_(client) { client_.AddObserver(this); }
  ~Observer() override { client_.RemoveObserver(this); }

  void OnLogin() override { Note("login"); }
  void OnLogout() override { Note("logout"); }
  void OnUserSwitched() override { Note("switched"); }
  void OnUserInfoRefreshed() override { Note("refreshed"); }
  void OnConnected() override { Note("connected"); }
  void OnDisconnected() override { Note("disconnected"); }
  void OnReconnectFailed() override { Note("reconnect failed"); }
  void OnCookiesChanged() override { Note("cookies"); }
  void OnAvatarChanged() override { Note("avatar"); }
  void OnFuncWndResponse(const std::u16string& message) override { Note("response", message); }
  void OnQueryType1(const std::u16string& message) override { Note("query", message); }
  void OnCustomWndInfo(int code, const std::u16string& params) override {
    Note("custom " + std::to_string(code), params);
  }
  // An observer that went away without erasing its entry.
  void DropTokenOnly() { ReleaseWeakRef(); }

  std::vector<std::string> calls;
  std::vector<std::u16string> texts;
  std::vector<UserInfo> seen;

 private:
  void Note(std::string call, std::u16string text = {}) {
    calls.push_back(std::move(call));
    texts.push_back(std::move(text));
    seen.push_back(client_.GetUserInfo());
  }
  NuvUserClient& client_;
};

Json::Value Parse(const std::u16string& text) {
  Json::Value value;
  EXPECT_TRUE(ParsePipeJson(WideToUtf8String(text).data(), WideToUtf8String(text).size(), value));
  return value;
}

const char kSignedIn[] = R"({"pipeMsgType":1,"msgInfoType":1,"params":{"appName":"Dezud","bLogin":true,"uid":"u-1",)"
                         R"("email":"a@b.c","cookies":"k=v","nickName":"\u5c0f\u660e","avatarUrl":"https://x/a.png",)"
                         R"("avatarPath":"/tmp/a.png","userOriginals":"{}"}})";

TEST(PipeEnvelope, AppInfoLeavesEmptyTextsOut) {
  AppInfo info = MainAppInfo();
  info.appLanguage = u"zh-cn";
  info.appTaskBarIcon = u"/opt/Vaultiq/VaultiqMain";
  info.appVersion = u"1.2.3.4";
  const Json::Value root = Parse(BuildAppInfoMessage(info));
  EXPECT_EQ(root["pipeMsgType"], 1);
  EXPECT_EQ(root["msgInfoType"], 0);
  const Json::Value& params = root["params"];
  EXPECT_EQ(params["appTaskBarIndex"], 0);
  EXPECT_EQ(params["appTrayInstance"], false);
  EXPECT_EQ(params["appTaskBarCluster"], false);
  EXPECT_EQ(params["appName"], "Dezud");
  EXPECT_EQ(params["appLanguage"], "zh-cn");
  EXPECT_EQ(params["appTaskBarIcon"], "/opt/Vaultiq/VaultiqMain");
  EXPECT_EQ(params["appVersion"], "1.2.3.4");
  for (const char* absent : {"appGroup", "appModelId", "appChannel"})
    EXPECT_FALSE(params.isMember(absent)) << absent;
}

TEST(PipeEnvelope, ParseUserInfoTakesOnlyFieldsOfTheirType) {
  UserInfo full;
  full.bLogin = 1;
  full.uid = u"u-1";
  full.email = u"a@b.c";
  full.cookies = u"k=v";
  full.nickName = u"\u5c0f\u660e";
  full.avatarUrl = u"https://x/a.png";
  full.avatarPath = u"/tmp/a.png";
  full.userOriginals = u"{}";
  UserInfo partial;
  partial.uid = u"u-2";
  struct Case {
    const char* name;
    std::string text;
    UserInfo expected;
  };
  const Case cases[] = {
      {"every field", kSignedIn, full},
      {"no bLogin", R"({"params":{"uid":"u-2"}})", partial},
      {"fields of other types", R"({"params":{"bLogin":1,"uid":"u-2","email":7,"nickName":null}})", partial},
      {"params not an object", R"({"params":"x"})", {}},
      {"no params", R"({"pipeMsgType":1})", {}},
      {"not JSON", "{\"params\":", {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseUserInfoMessage(c.text), c.expected);
  }
}

TEST(AccountClientMessages, InformationUpdatesTheCacheBeforeTheObserversHear) {
  NuvUserClient client;
  Observer observer(client);
  EXPECT_EQ(client.OnMessage(1, kSignedIn), 0);
  ASSERT_EQ(observer.calls, std::vector<std::string>{"login"});
  EXPECT_EQ(observer.seen[0].uid, u"u-1");
  EXPECT_EQ(observer.seen[0].nickName, u"\u5c0f\u660e");
  EXPECT_EQ(observer.seen[0].bLogin, 1);

  struct Case {
    const char* name;
    std::string message;
    const char* call;  // null: nobody is called
    std::u16string uid_after;
  };
  const Case cases[] = {
      {"switched", R"({"pipeMsgType":1,"msgInfoType":3,"params":{"bLogin":true,"uid":"u-3"}})", "switched", u"u-3"},
      {"cookies", R"({"pipeMsgType":1,"msgInfoType":4,"params":{"bLogin":true,"uid":"u-4"}})", "cookies", u"u-4"},
      {"refreshed", R"({"pipeMsgType":1,"msgInfoType":5,"params":{"bLogin":true,"uid":"u-5"}})", "refreshed", u"u-5"},
      {"avatar", R"({"pipeMsgType":1,"msgInfoType":8,"params":{"bLogin":true,"uid":"u-8"}})", "avatar", u"u-8"},
      {"unknown code keeps the cache", R"({"pipeMsgType":1,"msgInfoType":6,"params":{"uid":"x"}})", nullptr, u"u-8"},
      {"refresh without params signs out the cache", R"({"pipeMsgType":1,"msgInfoType":5})", "refreshed", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    observer.calls.clear();
    observer.seen.clear();
    EXPECT_EQ(client.OnMessage(1, c.message), 0);
    EXPECT_EQ(observer.calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    EXPECT_EQ(client.GetUserInfo().uid, c.uid_after);
    if (c.call) {
      EXPECT_EQ(observer.seen[0].uid, c.uid_after);
    }
  }
}

TEST(AccountClientMessages, SignOutClearsTheCache) {
  NuvUserClient client;
  Observer observer(client);
  client.OnMessage(1, kSignedIn);
  client.OnMessage(1, R"({"pipeMsgType":1,"msgInfoType":2,"params":{"bLogin":false,"uid":"u-1"}})");
  ASSERT_EQ(observer.calls, (std::vector<std::string>{"login", "logout"}));
  EXPECT_EQ(observer.seen[1], UserInfo{});
}

TEST(AccountClientMessages, CustomInformationCarriesItsParamsAsText) {
  NuvUserClient client;
  Observer observer(client);
  client.OnMessage(1, R"({"pipeMsgType":1,"msgInfoType":90,"params":{"page":"buy","n":2}})");
  client.OnMessage(1, R"({"pipeMsgType":1,"msgInfoType":90})");
  client.OnMessage(1, R"({"pipeMsgType":1,"msgInfoType":90,"params":[1]})");
  client.OnMessage(1, R"({"pipeMsgType":1,"msgInfoType":88,"params":{}})");
  ASSERT_EQ(observer.calls, (std::vector<std::string>{"custom 90", "custom 90", "custom 90", "custom 88"}));
  EXPECT_EQ(Parse(observer.texts[0]), Parse(u"{\"page\":\"buy\",\"n\":2}"));
  EXPECT_EQ(observer.texts[1], u"");
  EXPECT_EQ(observer.texts[2], u"");
  EXPECT_EQ(client.GetUserInfo(), UserInfo{}) << "custom codes leave the cache alone";
}

TEST(AccountClientMessages, AnswersAndDroppedPayloads) {
  NuvUserClient client;
  Observer observer(client);
  struct Case {
    const char* name;
    std::string message;
    int result;
    const char* call;
  };
  const Case cases[] = {
      {"window answer", R"({"pipeMsgType":0,"commandType":4,"params":{"hWnd":0,"type":1}})", 0, "response"},
      {"other command", R"({"pipeMsgType":0,"commandType":5,"params":{}})", 0, nullptr},
      {"query answer", R"({"pipeMsgType":2,"queryType":1,"params":{"funcName":"f"}})", 0, "query"},
      {"other query", R"({"pipeMsgType":2,"queryType":2})", 0, nullptr},
      {"code as text", R"({"pipeMsgType":0,"commandType":"4"})", 0, nullptr},
      {"unknown type", R"({"pipeMsgType":7})", 0, nullptr},
      {"type as text", R"({"pipeMsgType":"1","msgInfoType":1})", 1, nullptr},
      {"no type", R"({"msgInfoType":1})", 1, nullptr},
      {"an array", R"([1,2])", 1, nullptr},
      {"not JSON", "PIPM", 1, nullptr},
      {"empty", "", 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    observer.calls.clear();
    observer.texts.clear();
    EXPECT_EQ(client.OnMessage(1, c.message), c.result);
    EXPECT_EQ(observer.calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    if (c.call) {
      EXPECT_EQ(Parse(observer.texts[0]), Parse(Utf8ToWideString(c.message))) << "the whole message, re-written";
    }
  }
}

// The service's window answers in the shared cases reach the observers as
// text that reads back as the answer the service wrote, whatever the client
// re-writes; text that is no envelope reaches nobody.
TEST(AccountClientMessages, WindowAnswersReachTheObserversWhole) {
  namespace cases = roro_vov_ozo::testing;
  NuvUserClient client;
  Observer observer(client);
  const auto answer_of = [&](const std::string& payload) {
    observer.calls.clear();
    observer.texts.clear();
    EXPECT_EQ(client.OnMessage(1, payload), 0);
    EXPECT_EQ(observer.calls, std::vector<std::string>{"response"});
    return observer.texts.empty() ? roro_vov_ozo::WndEvent{} : roro_vov_ozo::ParseFuncWndResponse(observer.texts[0]);
  };
  for (const cases::RecordCase<roro_vov_ozo::WndEvent>& c : cases::kWndEventCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(answer_of(c.payload ? c.payload : WideToUtf8String(roro_vov_ozo::BuildWndEventMessage(c.record))),
              c.record);
  }
  for (const cases::ParamsCase& c : cases::kParamsCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(answer_of(cases::CommandWithParams(roro_vov_ozo::kCommandWndEvent, c.params)), c.event);
  }
  for (const char* payload : cases::kRefusedPayloads) {
    SCOPED_TRACE(payload);
    observer.calls.clear();
    EXPECT_EQ(client.OnMessage(1, payload), 1);
    EXPECT_TRUE(observer.calls.empty());
  }
}

// The service's user information in the shared cases fills the cache whole;
// a sign-out empties it whatever it carries.
TEST(AccountClientMessages, UserInformationFillsTheCacheWhole) {
  NuvUserClient client;
  for (const roro_vov_ozo::testing::RecordCase<UserInfo>& c : roro_vov_ozo::testing::kUserInfoCases) {
    SCOPED_TRACE(c.name);
    const std::string payload = c.payload ? c.payload : WideToUtf8String(BuildUserInfoMessage(c.record, c.code));
    EXPECT_EQ(client.OnMessage(1, payload), 0);
    EXPECT_EQ(client.GetUserInfo(), c.code == roro_vov_ozo::kInfoLogout ? UserInfo{} : c.record);
  }
}

TEST(AccountClientMessages, OnlyLiveObserversAreCalled) {
  NuvUserClient client;
  Observer first(client);
  auto gone = std::make_unique<Observer>(client);
  Observer last(client);
  gone->DropTokenOnly();  // as if destroyed without erasing its entry
  client.OnMessage(1, kSignedIn);
  EXPECT_EQ(first.calls, std::vector<std::string>{"login"});
  EXPECT_TRUE(gone->calls.empty());
  EXPECT_EQ(last.calls, std::vector<std::string>{"login"});
  gone.reset();
  client.OnMessage(1, R"({"pipeMsgType":1,"msgInfoType":2})");
  EXPECT_EQ(first.calls, (std::vector<std::string>{"login", "logout"}));
}

}  // namespace
}  // namespace NuvUser
