#include "loginservice/pagewnd/page_bridge.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <filesystem>
#include <fstream>

#include "loginservice/pagewnd/page_bridge_test_support.h"
#include "platform/net/testing/url_address_cases.h"
#include "platform/text/utf.h"

namespace nuv_page {
namespace {

using testing::RecordingServices;
using testing::RecordingWindow;
using vq::text::from_utf8;
using vq::text::to_utf8;

// One page call as the view delivers it: a JSON array whose element 1 is the
// argument object's text.
std::u16string CallText(const Json::Value& args) {
  Json::Value array(Json::arrayValue);
  array.append("AppCmd");
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  array.append(Json::writeString(builder, args));
  return from_utf8(Json::writeString(builder, array));
}

// An array nested `depth` deep, beyond what jsoncpp reads at 5,000.
std::string Nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

Json::Value Parse(const std::string& text) {
  Json::Value value;
  std::istringstream in(text);
  in >> value;
  return value;
}

class PageBridgeTest : public ::testing::Test {
 protected:
  // Runs `key` with `args_json` and callback "cb"; the answer's JSON, or null
  // when the page got none.
  Json::Value Call(const std::u16string& key, const std::string& args_json, bool with_callback = true) {
    Json::Value args = Parse(args_json);
    if (with_callback)
      args["callbackName"] = "cb";
    const std::u16string texts[4] = {u"", key, CallText(args), u""};
    window_.scripts.clear();
    bridge_.AppCmdInvoke(texts);
    return LastAnswer();
  }
  Json::Value LastAnswer() const {
    if (window_.scripts.empty())
      return Json::Value();
    const std::string script = to_utf8(window_.scripts.back());
    const size_t open = script.find('(');
    return Parse(script.substr(open + 1, script.size() - open - 2));
  }

  RecordingWindow window_;
  RecordingServices services_;
  PageBridge bridge_{&window_, &services_};
};

TEST_F(PageBridgeTest, EveryKeyAnswersAndHasItsEffect) {
  struct Case {
    const char16_t* key;
    const char* args;
    const char* answer;  // the answer's JSON; "" for none
    const char* effect;  // the last recorded effect; "" for none
  };
  const Case cases[] = {
      {u"openUrl", R"({"url":"https://example.com/a"})", R"({"code":0})", "open https://example.com/a"},
      {u"openUrl", R"({})", R"({"code":1})", ""},
      {u"signOut", R"({})", R"({"code":0})", "logout Vaultiq"},
      {u"closeWnd", R"({})", R"({"code":0})", "close"},
      {u"stopMove", R"({})", R"({"code":0})", "stopMove"},
      {u"startMove", R"({})", R"({"code":0})", "startMove"},
      {u"isTopmost", R"({})", R"({"code":0,"topmost":false})", ""},
      {u"fireEvent", R"({"event":5,"appName":["A","B"],"data":{"x":1}})", R"({"code":0})", "info 5 B"},
      {u"fireEvent", R"({"event":6,"appName":"A"})", R"({"code":0})", "broadcast 6"},
      {u"printLogs", R"({"logs":"boom","level":"ERROR"})", "", ""},
      {u"getAppInfo", R"({})", R"({"code":0,"appChannel":"web","appVersion":"8.1.0"})", "appinfo Vaultiq"},
      {u"encryptData", R"({"method":"user.get","params":{}})", R"({"signed":"user.get"})", ""},
      {u"decryptData", R"({"params":{"data":"x"}})", R"({"opened":"{\"data\":\"x\"}"})", ""},
      {u"decryptData", R"({"params":"x"})", R"({"code":1})", ""},
      {u"downloadFile", R"({"url":"https://example.com/f"})", R"({"code":1})", ""},
      {u"downloadFile", R"({"url":"https://example.com/f","fileName":"f.txt"})", R"({"code":2})", ""},
      {u"loginSuccess", R"({"uid":"42"})", R"({"code":0})", "cookies"},
      {u"showDevTools", R"({})", R"({"code":0})", "devtools"},
      {u"openLoginWnd", R"({"traceID":"t1"})", R"({"code":0})", "showlogin Vaultiq"},
      {u"openLoginWnd", R"({"force":18446744073709551615,"hWnd":18446744073709551615})", R"({"code":0})",
       "showlogin Vaultiq"},
      {u"setWindowSize", R"({"width":500})", R"({"code":0})", "size 500x300"},
      {u"openCustomWnd", R"({"url":"http://127.0.0.1:8123/c","funcName":"vip"})", R"({"code":0})",
       "custom http://127.0.0.1:8123/c vip"},
      {u"queryUserInfo", R"({})", R"({"code":0})", "userinfo Vaultiq"},
      {u"getSystemInfo", R"({})", R"({"code":0,"data":{"arch":"x64"}})", ""},
      {u"logoutSuccess", R"({})", R"({"code":0})", "loggedout Vaultiq"},
      {u"getHttpRequest", R"({"url":"http://h/x","resolve":"h:80:127.0.0.1","post_data":"a=1"})", "",
       "http http://h/x h:80:127.0.0.1 a=1"},
      {u"getLoginStatus", R"({})", R"({"code":0,"status":0})", ""},
      {u"openAccountWnd", R"({})", R"({"code":0})", "showaccount Vaultiq"},
      {u"openFile", R"({})", R"({"code":1})", ""},
      {u"openFileFolder", R"({"filePath":"/etc/passwd"})", R"({"code":1})", ""},
      {u"notifyCustomMsg", R"({"event":"e","msg":"m"})", R"({"code":0})", "notify e m"},
      {u"switchWndVisible", R"({"visible":false})", R"({"code":0})", "hide"},
      {u"switchInterfaceLogs", R"({})", R"({"code":0})", ""},
      {u"openBrowserForCallback", R"({"url":"https://acc.example/cb","webTraceID":"w"})", R"({"code":0})",
       "browser https://acc.example/cb"},
      {u"openBrowserForCallback", R"({"url":"file:///etc/passwd","webTraceID":"w"})", R"({"code":1})", ""},
      {u"registerLoginNotify", R"({})", "", ""},
      {u"registerCustomNotify", R"({"event":"e"})", "", ""},
      {u"OPENURL", R"({"url":"http://example.com/"})", R"({"code":0})", "open http://example.com/"},
      {u"openUrl", R"({"url":"file:///usr/bin/xterm"})", R"({"code":1})", ""},
      {u"noSuchKey", R"({})", R"({"code":1,"msg":"you called a non-existent interface"})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(to_utf8(c.key) + " " + c.args);
    window_.effects.clear();
    services_.effects.clear();
    const Json::Value answer = Call(c.key, c.args);
    if (*c.answer == 0) {
      EXPECT_TRUE(window_.scripts.empty());
    } else {
      EXPECT_EQ(answer, Parse(c.answer));
      EXPECT_EQ(to_utf8(window_.scripts.back()).rfind("cb(", 0), 0u);
    }
    std::vector<std::string> effects = window_.effects;
    effects.insert(effects.end(), services_.effects.begin(), services_.effects.end());
    EXPECT_EQ(effects.empty() ? std::string() : effects.back(), c.effect);
    services_.signed_in = false;
  }
}

TEST_F(PageBridgeTest, WindowRulesOfTheKeys) {
  window_.func_name = u"NuvCommonWnd";
  EXPECT_EQ(Call(u"closeWnd", "{}"), Parse(R"({"code":1})"));
  EXPECT_TRUE(window_.effects.empty());

  services_.signed_in = true;
  Call(u"openLoginWnd", "{}");
  EXPECT_TRUE(services_.effects.empty()) << "signed in, no force, no trace id: nothing opens";
  Call(u"openLoginWnd", R"({"traceID":"t9"})");
  EXPECT_EQ(services_.effects.back(), "wndevent 2 Vaultiq t9");
  Call(u"openLoginWnd", R"({"force":true,"hWnd":77,"width":300})");
  EXPECT_EQ(services_.effects.back(), "showlogin Vaultiq");
  EXPECT_EQ(services_.last_request.hWnd, 77);
  EXPECT_EQ(services_.last_request.width, 300);

  window_.effects.clear();
  Call(u"setWindowSize", "{}");
  EXPECT_EQ(window_.effects, std::vector<std::string>{"size 400x300"});

  // Without a callback name the answer still runs, as the bare object.
  Call(u"getLoginStatus", "{}", false);
  EXPECT_EQ(to_utf8(window_.scripts.back()), R"(({"code":0,"status":1}))");

  // A window without its own appName takes the page's.
  window_.app_name.clear();
  EXPECT_EQ(Call(u"signOut", "{}"), Parse(R"({"code":1})"));
  Call(u"signOut", R"({"appName":"Other"})");
  EXPECT_EQ(services_.effects.back(), "logout Other");
}

TEST_F(PageBridgeTest, MalformedCallsGetNoAnswer) {
  const std::u16string deep = from_utf8(Nested(5000));
  for (const std::u16string& text :
       {std::u16string(), std::u16string(u"[1]"), std::u16string(u"{\"a\":1}"), std::u16string(u"[0,5]"),
        std::u16string(u"[0,\"[1]\"]"), std::u16string(u"[0,\"{bad\"]"), deep, u"[0,\"" + deep + u"\"]"}) {
    SCOPED_TRACE(to_utf8(text).substr(0, 40));
    const std::u16string texts[4] = {u"", u"getLoginStatus", text, u""};
    window_.scripts.clear();
    EXPECT_FALSE(bridge_.AppCmdInvoke(texts));
    EXPECT_TRUE(window_.scripts.empty());
  }
}

TEST_F(PageBridgeTest, PagesOutsideThePageHostAreRefused) {
  struct Case {
    const char16_t* url;
    bool trusted;
  };
  const Case cases[] = {
      {u"http://127.0.0.1:8123/login", true},
      {u"HTTP://127.0.0.1:8123", true},
      {u"http://127.0.0.2:8123/login", false},  // a second loopback address
      {u"http://127.0.0.1:8124/login", false},
      {u"https://127.0.0.1:8123/login", false},
      {u"http://127.0.0.1:8123@evil.example/", false},
      {u"file:///tmp/page.html", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(to_utf8(c.url));
    window_.page_url = c.url;
    services_.effects.clear();
    const Json::Value answer = Call(u"signOut", "{}");
    if (c.trusted) {
      EXPECT_EQ(answer, Parse(R"({"code":0})"));
    } else {
      EXPECT_EQ(answer, Parse(R"({"code":1,"msg":"not allowed"})"));
      EXPECT_TRUE(services_.effects.empty());
    }
  }
  window_.page_url = u"http://127.0.0.2:8123/";
  Call(u"registerLoginNotify", "{}");
  EXPECT_TRUE(window_.scripts.empty());
  bridge_.OnPageNotify(kPageNotifyLogin);
  EXPECT_TRUE(window_.scripts.empty()) << "a refused page registers nothing";
}

TEST_F(PageBridgeTest, PushedNoticesReachTheRegisteredCallbacks) {
  struct Reg {
    const char16_t* key;
    uint64_t notice;
  };
  for (const Reg& r : {Reg{u"registerLoginNotify", 0}, Reg{u"registerLogoutNotify", 1},
                       Reg{u"registerUserSwitchNotify", 2}, Reg{u"registerGetCookiesNotify", 4}}) {
    SCOPED_TRACE(to_utf8(r.key));
    Json::Value args;
    args["callbackName"] = to_utf8(r.key) + "Cb";
    const std::u16string texts[4] = {u"", r.key, CallText(args), u""};
    bridge_.AppCmdInvoke(texts);
    window_.scripts.clear();
    bridge_.OnPageNotify(r.notice);
    ASSERT_EQ(window_.scripts.size(), 1u);
    EXPECT_EQ(window_.scripts[0], std::u16string(r.key) + u"Cb({\"code\":0})");
  }
  window_.scripts.clear();
  bridge_.OnPageNotify(3);
  EXPECT_TRUE(window_.scripts.empty());

  bridge_.OnDownloadProgress(7, 50);
  EXPECT_TRUE(window_.scripts.empty()) << "no download callback yet";
  Call(u"registerDownloadNotify", "{}");
  bridge_.OnDownloadProgress(7, 50);
  EXPECT_EQ(LastAnswer(), Parse(R"({"code":0,"taskID":7,"percent":50})"));

  Call(u"registerCustomNotify", R"({"event":"vip"})");
  window_.scripts.clear();
  bridge_.DeliverCustomEvent(u"other", u"x");
  EXPECT_TRUE(window_.scripts.empty());
  bridge_.DeliverCustomEvent(u"vip", u"paid");
  EXPECT_EQ(LastAnswer(), Parse(R"({"code":0,"msg":"paid"})"));
}

TEST_F(PageBridgeTest, HttpAnswersGoToTheCallbackOfTheirTask) {
  Call(u"getHttpRequest", R"({"url":"http://127.0.0.1:8123/a"})");
  struct Case {
    int error;
    std::string body;
    const char* answer;
  };
  const Case cases[] = {
      {0, R"({"ok":true})", R"({"ok":true})"},
      {0, "<html>no json</html>", "{}"},
      {7, R"({"ok":true})", "{}"},
      {0, "{\"pad\":\"" + std::string(kMaxHttpAnswerBytes, 'x') + "\"}", "{}"},
      {0, Nested(5000), "{}"},
      // 9 MiB under the body limit, but twice that as the host's message.
      {0, "{\"pad\":\"" + std::string(9u << 20, 'x') + "\"}", R"({"code":1,"msg":"the answer is too large"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 40));
    window_.scripts.clear();
    bridge_.OnHttpResult(services_.http_id, c.error, c.body);
    ASSERT_EQ(window_.scripts.size(), 1u);
    EXPECT_LE(window_.scripts.back().size(), kMaxPageScriptUnits);
    EXPECT_EQ(LastAnswer(), Parse(c.answer));
    window_.scripts.clear();
    bridge_.OnHttpResult(services_.http_id, 0, "{}");
    EXPECT_TRUE(window_.scripts.empty()) << "one answer per task";
    Call(u"getHttpRequest", R"({"url":"http://127.0.0.1:8123/a"})");
  }
  services_.http_id = 0;
  EXPECT_EQ(Call(u"getHttpRequest", R"({"url":"x"})"), Parse(R"({"code":1})"));
}

TEST_F(PageBridgeTest, DownloadsLandInThePickedFolderUnderASafeUniqueName) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "page_bridge_downloads";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "report.pdf") << "old";
  services_.picked_folder = from_utf8(folder.string());
  struct Case {
    const char* file_name;
    const char* url;
    const char* answer;
    std::string target;  // "" when nothing starts
  };
  const Case cases[] = {
      {"../evil.txt", "https://example.com/f", R"({"code":0,"taskID":7})", (folder / "evil.txt").string()},
      {"report.pdf", "https://example.com/f", R"({"code":0,"taskID":7})", (folder / "report (1).pdf").string()},
      {"..", "https://example.com/f", R"({"code":1})", ""},
      {"a\\..\\b.txt", "https://example.com/f", R"({"code":0,"taskID":7})", (folder / "b.txt").string()},
      {"x.sh", "file:///etc/passwd", R"({"code":1})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_name);
    services_.effects.clear();
    Json::Value args;
    args["url"] = c.url;
    args["fileName"] = c.file_name;
    Json::StreamWriterBuilder builder;
    EXPECT_EQ(Call(u"downloadFile", Json::writeString(builder, args)), Parse(c.answer));
    if (c.target.empty()) {
      EXPECT_TRUE(services_.effects.empty());
    } else {
      EXPECT_EQ(services_.effects.back(), std::string("download ") + c.url + " " + c.target);
    }
  }
  services_.download_id = 0;
  EXPECT_EQ(Call(u"downloadFile", R"({"url":"https://example.com/f","fileName":"z"})"), Parse(R"({"code":3})"));

  // Only a downloaded file opens, written with doubled backslashes or not.
  std::ofstream(folder / "evil.txt") << "done";
  services_.effects.clear();
  Json::Value args;
  args["filePath"] = (folder / "evil.txt").string();
  Json::StreamWriterBuilder builder;
  EXPECT_EQ(Call(u"openFile", Json::writeString(builder, args)), Parse(R"({"code":0})"));
  EXPECT_EQ(services_.effects.back(), "openfile " + (folder / "evil.txt").string());
  EXPECT_EQ(Call(u"openFileFolder", Json::writeString(builder, args)), Parse(R"({"code":0})"));
  EXPECT_EQ(services_.effects.back(), "showfolder " + (folder / "evil.txt").string());
  args["filePath"] = (folder / "report.pdf").string();
  EXPECT_EQ(Call(u"openFile", Json::writeString(builder, args)), Parse(R"({"code":1})"));
  std::filesystem::remove_all(folder);
}

TEST(PageBridgeOrigins, TheSharedUrlCases) {
  for (const vq::platform::testing::UrlAddressCase& c : vq::platform::testing::kUrlAddressCases) {
    SCOPED_TRACE(c.url);
    const std::u16string url = vq::text::from_utf8(c.url);
    std::string scheme = c.scheme;
    for (char& ch : scheme)
      ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    // Userinfo is refused outright, so no "trusted@" before a host can pass.
    const bool web = c.usable && !c.userinfo && (scheme == "http" || scheme == "https");
    EXPECT_EQ(IsWebUrl(url), web);
    std::string canonical = scheme + "://" + c.host + ":" + std::to_string(c.port) + "/";
    for (char& ch : canonical)
      ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    EXPECT_EQ(SameOrigin(url, vq::text::from_utf8(canonical)), web) << canonical;
    EXPECT_FALSE(SameOrigin(url, u"https://trusted.test/"));
  }
}

TEST(PageBridgeNames, BaseNamesOfPageFileNames) {
  EXPECT_EQ(SafeBaseName(u"dir/a.txt"), u"a.txt");
  EXPECT_EQ(SafeBaseName(u"."), u"");
  EXPECT_EQ(SafeBaseName(u"a/"), u"");
}

}  // namespace
}  // namespace nuv_page
