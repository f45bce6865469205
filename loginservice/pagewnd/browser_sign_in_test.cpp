#include "loginservice/pagewnd/browser_sign_in.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/json_utils.h"
#include "common/log_capture_test_support.h"
#include "makerbase/text_routines.h"
#include "platform/process/child_process_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/copy_data.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"

namespace nuv_page {
namespace {

using namespace std::chrono_literals;
using vq::testing::LogCapture;
using vq::text::from_utf8;
using vq::text::to_utf8;

constexpr char16_t kSite[] = u"https://account.test/signin";

Json::Value JsonFromText(const char* text) {
  Json::Value value;
  EXPECT_TRUE(JsonParseText(text, value)) << text;
  return value;
}

// The callback data's bytes as a window gets them: UTF-16 with its
// terminator.
std::string CopyBytes(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * 2);
}

class BrowserManagerTest : public ::testing::Test {
 protected:
  BrowserManagerTest()
      : manager_({[this] { return now_; },
                  [this](const std::u16string& url) {
                    opened_.push_back(url);
                    return opener_works_;
                  },
                  [this] { return u"TRACE" + std::u16string(1, static_cast<char16_t>(u'A' + ids_++)); }}) {}

  // The query value `name` of the last address the browser got, decoded.
  Json::Value Block(const char* name) const {
    const std::u16string& url = opened_.back();
    const std::u16string key = from_utf8(name) + u"=";
    const size_t start = url.find(key) + key.size();
    const size_t end = url.find(u'&', start);
    Json::Value value;
    EXPECT_TRUE(JsonParseText(
        to_utf8(UrlUnescape(to_utf8(url.substr(start, end == std::u16string::npos ? end : end - start)), 1)).c_str(),
        value));
    return value;
  }
  bool Callback(const std::u16string& trace, int64_t window, std::u16string* answer = nullptr) {
    std::u16string ignored;
    const std::u16string data = u"{\"clientTraceID\":\"" + trace + u"\",\"hWnd\":\"" +
                                from_utf8(std::to_string(window)) + u"\",\"result\":{\"token\":\"t\"}}";
    return manager_.HandleCallback(kBrowserCallbackKind, CopyBytes(data), window, answer ? answer : &ignored);
  }

  uint64_t now_ = 1000000;
  int ids_ = 0;
  bool opener_works_ = true;
  std::vector<std::u16string> opened_;
  NuvBrowserManager manager_;
};

TEST_F(BrowserManagerTest, TheBrowserGetsBothBlocksAfterTheSitesOwnParameters) {
  Json::Value params;
  params["from"] = "login";
  ASSERT_TRUE(manager_.OpenBrowser(kSite, u"web-1", params, u"Probe", 4242, 0));
  EXPECT_EQ(opened_.back().rfind(std::u16string(kSite) + u"?webParams=", 0), 0u);
  EXPECT_EQ(Block("webParams"), JsonFromText(R"({"from":"login","webTraceID":"web-1"})"));
  EXPECT_EQ(Block("clientParams"),
            JsonFromText(R"({"clientTraceID":"TRACEA","hWnd":"4242","scheme":"nuvloginserver-probe"})"));

  ASSERT_TRUE(manager_.OpenBrowser(u"https://account.test/signin?lang=en", u"web-2", Json::Value("not an object"),
                                   u"Probe", 4242, 0));
  EXPECT_EQ(opened_.back().rfind(u"https://account.test/signin?lang=en&webParams=", 0), 0u);
  EXPECT_EQ(Block("webParams"), JsonFromText(R"({"webTraceID":"web-2"})"));

  opener_works_ = false;
  EXPECT_FALSE(manager_.OpenBrowser(kSite, u"web-3", params, u"Probe", 4242, 0));
  EXPECT_FALSE(manager_.OpenBrowser(kSite, u"", params, u"Probe", 4242, 0));
  EXPECT_FALSE(manager_.OpenBrowser(kSite, u"web-4", params, u"Probe", 0, 0));
  EXPECT_EQ(manager_.PendingCount(), 2u) << "what did not open does not wait";
}

TEST_F(BrowserManagerTest, ARequestLivesAsLongAsItsClampedLifetime) {
  struct Case {
    int seconds;
    uint64_t lifetime_ms;
  };
  const Case cases[] = {{0, 900000}, {-5, 900000}, {30, 60000}, {120, 120000}, {5000, 1800000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    ASSERT_TRUE(manager_.OpenBrowser(kSite, u"web", {}, u"Probe", 7, c.seconds));
    const std::u16string on_time = from_utf8(Block("clientParams")["clientTraceID"].asString());
    ASSERT_TRUE(manager_.OpenBrowser(kSite, u"web", {}, u"Probe", 7, c.seconds));
    const std::u16string late = from_utf8(Block("clientParams")["clientTraceID"].asString());
    now_ += c.lifetime_ms;
    EXPECT_TRUE(Callback(on_time, 7)) << "the last millisecond still counts";
    now_ += 1;
    EXPECT_FALSE(Callback(late, 7)) << "past its deadline";
    EXPECT_EQ(manager_.PendingCount(), 0u);
  }
}

TEST_F(BrowserManagerTest, ACallbackIsTakenOnceAndOnlyByItsOwnWindow) {
  ASSERT_TRUE(manager_.OpenBrowser(kSite, u"web-7", {}, u"Probe", 7, 0));
  EXPECT_FALSE(Callback(u"TRACEA", 8)) << "another page window";
  std::u16string answer;
  ASSERT_TRUE(Callback(u"TRACEA", 7, &answer)) << "the right window can still take it";
  Json::Value reply;
  ASSERT_TRUE(JsonParseText(to_utf8(answer).c_str(), reply));
  EXPECT_EQ(reply, JsonFromText(R"({"code":0,"webTraceID":"web-7","result":{"token":"t"}})"));
  EXPECT_FALSE(Callback(u"TRACEA", 7)) << "a second identical callback";

  std::u16string ignored;
  EXPECT_FALSE(manager_.HandleCallback(0x1401, CopyBytes(u"{\"clientTraceID\":\"TRACEA\"}"), 7, &ignored));
  EXPECT_FALSE(manager_.HandleCallback(kBrowserCallbackKind, "", 7, &ignored));
  EXPECT_FALSE(manager_.HandleCallback(kBrowserCallbackKind, CopyBytes(u"{\"result\":1}"), 7, &ignored));
}

TEST_F(BrowserManagerTest, AtMostThirtyTwoRequestsWaitAndTheOldestGoesFirst) {
  for (int i = 0; i < 33; ++i)
    ASSERT_TRUE(manager_.OpenBrowser(kSite, u"web", {}, u"Probe", 7, 0));
  EXPECT_EQ(manager_.PendingCount(), kMaxPendingSignIns);
  EXPECT_FALSE(Callback(u"TRACEA", 7)) << "the oldest was dropped";
  EXPECT_TRUE(Callback(u"TRACEB", 7));
}

TEST_F(BrowserManagerTest, TheSignInsResultAndThePagesParametersStayOutOfTheLog) {
  const size_t mark = LogCapture::Mark();
  Json::Value params;
  params["secret"] = "MARKER-IN-PARAMS";
  opener_works_ = false;
  EXPECT_FALSE(manager_.OpenBrowser(kSite, u"web", params, u"Probe", 7, 0));
  std::u16string ignored;
  EXPECT_FALSE(manager_.HandleCallback(
      kBrowserCallbackKind, CopyBytes(u"{\"clientTraceID\":\"X\",\"result\":\"MARKER-IN-RESULT"), 7, &ignored));
  const std::vector<vq::testing::LogLine> lines = LogCapture::LinesSince(mark);
  ASSERT_GE(lines.size(), 2u);
  for (const vq::testing::LogLine& line : lines)
    EXPECT_EQ(line.message.find(u"MARKER"), std::u16string::npos) << to_utf8(line.message);
}

TEST(BrowserCallback, TheDataAndTheWindowAreReadFromTheAddress) {
  struct Case {
    const char* name;
    std::u16string url;
    bool has_data;
    uint64_t window;  // 0: no window
  };
  const Case cases[] = {
      {"a number", u"nuvloginserver-probe://cb?data=%7B%22hWnd%22%3A77%7D&x=1", true, 77},
      {"decimal text", u"nuvloginserver-probe://cb?data=%7B%22hWnd%22%3A%2277%22%7D", true, 77},
      {"halves", u"nuvloginserver-probe://cb?data=%7B%22hWnd%22%3A%7B%22high%22%3A0%2C%22low%22%3A77%7D%7D", true, 77},
      {"high half", u"nuvloginserver-probe://cb?data=%7B%22hWnd%22%3A%7B%22high%22%3A1%2C%22low%22%3A2%7D%7D", true,
       (1ull << 32) + 2},
      {"no window", u"nuvloginserver-probe://cb?data=%7B%7D", true, 0},
      {"not JSON", u"nuvloginserver-probe://cb?data=abc", true, 0},
      {"no data", u"nuvloginserver-probe://cb?x=1", false, 0},
      {"empty data", u"nuvloginserver-probe://cb?data=&x=1", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string data;
    ASSERT_EQ(ParseCallbackData(c.url, &data), c.has_data);
    uint64_t window = 0;
    EXPECT_EQ(c.has_data && ParseCallbackHwnd(data, &window), c.window != 0);
    EXPECT_EQ(window, c.window);
  }
}

TEST(BrowserCallback, OnlyACallbackStartIsHandedOverAndItAlwaysEnds) {
  struct Case {
    const char* name;
    std::vector<std::u16string> arguments;
    bool callback_start;
    std::string delivered;  // "app data"; empty: nothing
  };
  const Case cases[] = {
      {"a normal start", {u"/opt/NuvLoginServer", u"--user_server=Probe"}, false, ""},
      {"a callback",
       {u"/opt/NuvLoginServer", u"NuvLoginServer-Probe://cb?data=%7B%22hWnd%22%3A9%7D"},
       true,
       "Probe {\"hWnd\":9}"},
      {"without data", {u"/opt/NuvLoginServer", u"nuvloginserver-probe://cb?x=1"}, true, ""},
      {"without a window", {u"/opt/NuvLoginServer", u"nuvloginserver-probe://cb?data=%7B%7D"}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string delivered;
    CallbackHandOff hand_off;
    hand_off.deliver = [&delivered](const std::u16string& app, const std::u16string& data) {
      delivered = to_utf8(app) + " " + to_utf8(data);
      return true;
    };
    EXPECT_EQ(TryHandleBrowserCallbackProtocol(c.arguments, hand_off), c.callback_start);
    EXPECT_EQ(delivered, c.delivered);
  }
}

TEST(BrowserCallback, OnlyAProcessOfThisProgramCountsAsTheSameProgram) {
  EXPECT_TRUE(RunsThisProgram(0));
  EXPECT_TRUE(RunsThisProgram(static_cast<int32_t>(::getpid())));
  vq::platform::testing::ChildProcess other("/bin/sleep", {"30"});
  EXPECT_FALSE(RunsThisProgram(other.pid())) << "a foreign executable";
  EXPECT_FALSE(RunsThisProgram(999999999));
}

// The first instance's callback window passes the data on only from this
// program and only to the page window it names.
TEST(BrowserCallback, TheCallbackWindowPassesTheDataToThePageWindowItNames) {
  vq::win::HeadlessConfig config;
  config.manual_clock = true;
  vq::win::HeadlessDesktop desktop(config);
  static std::vector<std::string> received;
  received.clear();
  vq::win::register_class(vq::win::WndClass{
      0,
      [](vq::win::Hwnd hwnd, uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam) -> vq::win::LResult {
        if (message == vq::win::WM_COPYDATA) {
          const auto* copy = reinterpret_cast<const vq::win::CopyDataStruct*>(lparam);
          received.emplace_back(static_cast<const char*>(copy->lp_data), copy->cb_data);
          return 1;
        }
        return vq::win::def_window_proc(hwnd, message, wparam, lparam);
      },
      {},
      u"TestPageWindow"});
  const vq::win::Hwnd page = vq::win::create_window_ex(0, u"TestPageWindow", u"", 0, 0, 0, 10, 10, {}, 0, nullptr);
  bool same = true;
  BrowserCallbackWindow window(
      u"Probe", [&same](int32_t) { return same; }, [page](uint64_t id) { return id == 9 ? page : vq::win::Hwnd{}; });
  ASSERT_TRUE(window.hwnd());
  const auto send = [&window](const std::u16string& data, uintptr_t kind = kBrowserCallbackKind) {
    const std::string bytes = CopyBytes(data);
    vq::win::CopyDataStruct copy{kind, static_cast<uint32_t>(bytes.size()), bytes.data()};
    return vq::win::send_message(window.hwnd(), vq::win::WM_COPYDATA, 0, reinterpret_cast<vq::win::LParam>(&copy));
  };
  EXPECT_EQ(send(u"{\"hWnd\":9}"), 1);
  EXPECT_EQ(send(u"{\"hWnd\":10}"), 0) << "no such page window";
  EXPECT_EQ(send(u"{\"hWnd\":9}", 0x1401), 0) << "another kind";
  same = false;
  EXPECT_EQ(send(u"{\"hWnd\":9}"), 0) << "another program";
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], CopyBytes(u"{\"hWnd\":9}"));
  vq::win::destroy_window(page);
}

}  // namespace
}  // namespace nuv_page
