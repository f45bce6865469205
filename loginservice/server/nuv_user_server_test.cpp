#include "loginservice/server/nuv_user_server.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/json_utils.h"
#include "common/log_capture_test_support.h"
#include "common/log_rate_limit.h"
#include "common/text_utils.h"
#include "loginservice/server/unready_common_page.h"
#include "loginservice/server/user_server_test_support.h"
#include "platform/clock/scoped_manual_clock.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/ipc/named_lock.h"
#include "platform/text/utf.h"
#include "platform/window/message_loop.h"
#include "userpipe/pipe_envelope.h"
#include "userpipe/pipe_records.h"
#include "userpipe/testing/pipe_record_cases.h"

namespace {

using namespace std::chrono_literals;
using login_testing::PipePeer;
using login_testing::PumpUntil;
using vq::testing::LogCapture;

Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(JsonParseText(text.c_str(), value)) << text;
  return value;
}

std::string Frame(const std::string& payload) {
  const std::vector<char> frame = roro_vov_ozo::BuildPipeFrame(payload);
  return std::string(frame.begin(), frame.end());
}

class UserServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(temp_.path().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", temp_.path().c_str(), 1);
  }

  // A server with recording collaborators (or the stand-ins, `unready`).
  void Start(bool unready = false) {
    NuvUserServer::Collaborators c = NuvUserServer::DefaultCollaborators();
    if (!unready) {
      c.make_common_page = [this](NuvUserServer&) {
        return std::make_unique<login_testing::RecordingCommonPage>(&page_calls_, &page_requests_);
      };
      c.make_window_managers = [this](NuvUserServer&) {
        return std::make_unique<login_testing::RecordingWindowManagers>(&manager_calls_);
      };
    }
    c.download_avatar = [this](const std::u16string& url) { avatar_urls_.push_back(url); };
    c.account_site = [] { return std::u16string(u"https://account.test/"); };
    server_ = std::make_unique<NuvUserServer>(std::move(c));
    ASSERT_EQ(server_->StartServing(kApp), NuvUserServer::StartResult::serving);
    page_calls_.clear();
  }
  std::unique_ptr<PipePeer> Connect() {
    const size_t before = server_->ConnectedClients().size();
    auto peer =
        std::make_unique<PipePeer>(server_->path(), [&] { return server_->ConnectedClients().size() == before + 1; });
    EXPECT_TRUE(peer->ok());
    return peer;
  }

  // Returns once the server has handled everything `peer` sent so far and
  // written what it answered: a function query's answer comes after it.
  static void Settle(PipePeer& peer) {
    const size_t before = peer.Frames().size();
    peer.Send(R"({"pipeMsgType":2,"queryType":1,"params":{"traceID":"settle","funcName":"LoginServer","behavior":2}})");
    ASSERT_EQ(peer.Frames(before + 1).size(), before + 1);
  }

  static constexpr char16_t kApp[] = u"Probe";
  vq::platform::ScopedTempFolder temp_;
  std::vector<std::string> page_calls_;
  std::vector<WndRequest> page_requests_;
  std::vector<std::string> manager_calls_;
  std::vector<std::u16string> avatar_urls_;
  std::unique_ptr<NuvUserServer> server_;
};

TEST_F(UserServerTest, MessagesGoWhereTheirCodesSayOrNowhere) {
  Start();
  struct Case {
    const char* name;
    const char* message;
    std::vector<std::string> page;      // calls of the common page
    std::vector<std::string> managers;  // calls of the window managers
    const char* answer;                 // the params of the one answer, or null
  };
  const Case cases[] = {
      {"type as text", R"({"pipeMsgType":"0","commandType":0,"params":{"traceID":"t"}})", {}, {}, nullptr},
      {"no JSON", "pipe", {}, {}, nullptr},
      {"an array", "[0]", {}, {}, nullptr},
      {"login window",
       R"({"pipeMsgType":0,"commandType":0,"params":{"traceID":"t1","appName":"Probe"}})",
       {"ShowLoginWnd t1 Probe"},
       {},
       nullptr},
      {"login window without a trace",
       R"({"pipeMsgType":0,"commandType":0,"params":{"appName":"Probe"}})",
       {},
       {},
       nullptr},
      {"account window, code a whole real",
       R"({"pipeMsgType":0.0,"commandType":3.0,"params":{"traceID":"t3"}})",
       {"ShowAccountWnd t3 "},
       {},
       nullptr},
      {"sign out",
       R"({"pipeMsgType":0,"commandType":1,"params":{"traceID":"t","appName":"Probe"}})",
       {"Logout Probe"},
       {},
       nullptr},
      {"sign out without a name", R"({"pipeMsgType":0,"commandType":1,"params":{"traceID":"t"}})", {}, {}, nullptr},
      {"refresh",
       R"({"pipeMsgType":0,"commandType":7,"params":{"traceID":"t","appName":"Probe"}})",
       {"GetUserInfo Probe"},
       {},
       nullptr},
      {"custom window 88, the first",
       R"({"pipeMsgType":0,"commandType":88,"params":{"traceID":"t88"}})",
       {"ShowCustomWnd 88 t88"},
       {},
       nullptr},
      {"custom window 100",
       R"({"pipeMsgType":0,"commandType":100,"params":{"traceID":"t100"}})",
       {"ShowCustomWnd 100 t100"},
       {},
       nullptr},
      {"new custom window",
       R"({"pipeMsgType":0,"commandType":87,"params":{"traceID":"t","functionName":"f"}})",
       {},
       {"CreateCustomWnd f t"},
       nullptr},
      {"command 4 from a client", R"({"pipeMsgType":0,"commandType":4,"params":{"traceID":"t"}})", {}, {}, nullptr},
      {"command 5", R"({"pipeMsgType":0,"commandType":5,"params":{"traceID":"t"}})", {}, {}, nullptr},
      {"command 6", R"({"pipeMsgType":0,"commandType":6,"params":{"traceID":"t"}})", {}, {}, nullptr},
      {"command 8", R"({"pipeMsgType":0,"commandType":8,"params":{"traceID":"t"}})", {}, {}, nullptr},
      {"command 9", R"({"pipeMsgType":0,"commandType":9,"params":{"traceID":"t"}})", {}, {}, nullptr},
      {"command 86", R"({"pipeMsgType":0,"commandType":86,"params":{"traceID":"t"}})", {}, {}, nullptr},
      {"command -1", R"({"pipeMsgType":0,"commandType":-1,"params":{"traceID":"t"}})", {}, {}, nullptr},
      {"command as text", R"({"pipeMsgType":0,"commandType":"0","params":{"traceID":"t"}})", {}, {}, nullptr},
      {"information other than 0", R"({"pipeMsgType":1,"msgInfoType":5,"params":{"appName":"X"}})", {}, {}, nullptr},
      {"served function",
       R"({"pipeMsgType":2,"queryType":1,"params":{"traceID":"q","funcName":"LoginServer","behavior":2}})",
       {},
       {},
       R"({"behavior":1,"traceID":"q","funcName":"LoginServer"})"},
      {"function in other case",
       R"({"pipeMsgType":2,"queryType":1,"params":{"traceID":"q","funcName":"loginserver","behavior":2}})",
       {},
       {},
       R"({"behavior":0,"traceID":"q","funcName":"loginserver"})"},
      {"query that is an answer",
       R"({"pipeMsgType":2,"queryType":1,"params":{"traceID":"q","funcName":"LoginServer","behavior":1}})",
       {},
       {},
       nullptr},
      {"query without a trace",
       R"({"pipeMsgType":2,"queryType":1,"params":{"funcName":"LoginServer","behavior":2}})",
       {},
       {},
       nullptr},
      {"other query",
       R"({"pipeMsgType":2,"queryType":2,"params":{"traceID":"q","funcName":"LoginServer","behavior":2}})",
       {},
       {},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page_calls_.clear();
    manager_calls_.clear();
    std::unique_ptr<PipePeer> peer = Connect();
    page_calls_.clear();
    peer->Send(c.message);
    const std::vector<Json::Value> frames = c.answer ? peer->Frames(1) : peer->FramesAfterQuiet();
    EXPECT_EQ(page_calls_, c.page);
    EXPECT_EQ(manager_calls_, c.managers);
    if (c.answer) {
      ASSERT_EQ(frames.size(), 1u);
      EXPECT_EQ(frames[0]["pipeMsgType"], 2);
      EXPECT_EQ(frames[0]["queryType"], 1);
      EXPECT_EQ(frames[0]["params"], ParseJson(c.answer));
    } else {
      EXPECT_TRUE(frames.empty());
    }
    EXPECT_EQ(server_->ConnectedClients().size(), 1u) << "the connection stays";
    peer.reset();
    ASSERT_TRUE(PumpUntil([&] { return server_->ConnectedClients().empty(); }));
  }
}

TEST_F(UserServerTest, TextThatIsNoEnvelopeIsLoggedWithTheClient) {
  Start();
  std::unique_ptr<PipePeer> peer = Connect();
  const uint64_t id = server_->ConnectedClients().front();
  const size_t mark = LogCapture::Mark();
  peer->Send(R"({"pipeMsgType":"0"})");
  Settle(*peer);
  EXPECT_TRUE(LogCapture::Has(
      mark, u"NuvUserServer::on_message",
      u"[NuvUserServerModule]Pipe handle message failed with id[" + vq::text::widen_ascii(std::to_string(id)) + u"]"));
}

TEST_F(UserServerTest, MalformedFramesWithoutEndWriteABoundedLog) {
  namespace cases = roro_vov_ozo::testing;
  Start();
  std::unique_ptr<PipePeer> peer = Connect();
  const size_t mark = LogCapture::Mark();
  // The refused payloads of the shared cases in turn with random bytes.
  constexpr size_t kFrames = 300000;
  std::mt19937 random(20240506);
  std::string batch;
  for (size_t i = 0; i < kFrames; ++i) {
    std::string payload;
    if (i % 2 == 0) {
      payload = cases::kRefusedPayloads[(i / 2) % std::size(cases::kRefusedPayloads)];
    } else {
      payload.resize(random() % 64);
      for (char& c : payload)
        c = static_cast<char>(random());
    }
    batch += Frame(payload);
    if (batch.size() >= 1024 * 1024 || i + 1 == kFrames) {
      peer->SendWhileServing(batch);
      batch.clear();
    }
  }
  ASSERT_NO_FATAL_FAILURE(Settle(*peer));
  EXPECT_EQ(server_->ConnectedClients().size(), 1u) << "the connection stays";
  size_t failed = 0;
  std::vector<std::u16string> limiter;
  for (const vq::testing::LogLine& line : LogCapture::LinesSince(mark)) {
    failed += line.function == u"NuvUserServer::on_message";
    if (line.function == u"LogRateLimit")
      limiter.push_back(line.message);
  }
  EXPECT_LE(failed, LogRateLimit::kDefaultMaxLines);
  EXPECT_EQ(limiter, std::vector<std::u16string>{u"Further lines of malformed pipe messages are not written"});
  peer.reset();
  server_.reset();
  EXPECT_TRUE(LogCapture::Has(mark, u"LogRateLimit",
                              vq::text::widen_ascii(std::to_string(kFrames - LogRateLimit::kDefaultMaxLines)) +
                                  u" lines of malformed pipe messages were not written"))
      << "every frame was counted, and the count written once the server went";
}

TEST_F(UserServerTest, ARegistrationWithATextPastItsBoundIsRefusedAndLogged) {
  Start();
  constexpr size_t kMax = roro_vov_ozo::kMaxAppInfoTextBytes;
  const auto repeat = [](const std::string& glyph, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
      text += glyph;
    return text;
  };
  struct Case {
    const char* name;
    const char* key;
    std::string text;
    bool kept;
  };
  const Case cases[] = {
      {"a name at the bound", "appName", repeat("n", kMax), true},
      {"a name one byte past it", "appName", repeat("n", kMax + 1), false},
      {"a task-bar icon one byte past it", "appTaskBarIcon", repeat("/", kMax + 1), false},
      {"a version one byte past it", "appVersion", repeat("1", kMax + 1), false},
      {"a model id of three-byte characters under it", "appModelId", repeat("\u767b", kMax / 3), true},
      {"a group of three-byte characters past it", "appGroup", repeat("\u767b", kMax / 3 + 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<PipePeer> peer = Connect();
    const uint64_t id = server_->ConnectedClients().back();
    peer->Send(R"({"pipeMsgType":1,"msgInfoType":0,"params":{"appName":"Before","appLanguage":"de"}})");
    const std::string& text = c.text;
    const std::string name = std::string(c.key) == "appName" ? text : "Probe";
    Json::Value params(Json::objectValue);
    params["appLanguage"] = "ru";
    params["appName"] = name;
    params[c.key] = text;
    const size_t mark = LogCapture::Mark();
    peer->Send(1, 0, params);
    Settle(*peer);
    const std::u16string wide_name = Utf8ToWideString(name);
    EXPECT_EQ(server_->GetAppLanguage(wide_name), c.kept ? u"ru" : u"en");
    EXPECT_EQ(server_->GetAppLanguage(u"Before"), c.kept ? u"en" : u"de") << "a refused one changes nothing";
    const bool logged = LogCapture::Has(
        mark, u"NuvUserServer::OnRegisterApp",
        u"[NuvUserServerModule]Register app refused with id[" + vq::text::widen_ascii(std::to_string(id)) +
            u"]: a text of " + vq::text::widen_ascii(std::to_string(c.text.size())) + u" bytes, more than 4096");
    EXPECT_EQ(logged, !c.kept);
    EXPECT_TRUE(server_->IsConnected(id));
    peer.reset();
    ASSERT_TRUE(PumpUntil([&] { return server_->ConnectedClients().empty(); }));
  }
}

TEST_F(UserServerTest, RegistrationsOfMegabyteNamesLeaveNothingHeld) {
  Start();
  // The campaign's: twenty clients, each registering once with a 4 MB name.
  const std::string huge(4000000, 'N');
  std::vector<std::unique_ptr<PipePeer>> peers;
  for (int i = 0; i < 20; ++i) {
    peers.push_back(Connect());
    peers.back()->Register("Small");
    // Written as text: jsoncpp would take seconds over each.
    peers.back()->SendWhileServing(
        Frame(R"({"pipeMsgType":1,"msgInfoType":0,"params":{"appName":")" + std::to_string(i) + huge + "\"}}"));
  }
  for (const std::unique_ptr<PipePeer>& peer : peers)
    Settle(*peer);
  EXPECT_EQ(server_->ConnectedClients().size(), 20u);
  EXPECT_EQ(server_->RegistrationBytes(), (2 + 1 + 1 + 20) * 5 * sizeof(char16_t))
      << "only the small registrations are held";
  EXPECT_LE(server_->HeldBytes(), 20 * roro_vov_ozo::kPipeReadChunk) << "and each connection one read's room";
}

// The window requests in the shared cases, as the account bar writes them,
// reach the page whole; one whose trace id the reader drops reaches nothing.
// The service's answers leave as the cases' bytes.
TEST_F(UserServerTest, WindowRequestsArriveWholeAndAnswersLeaveAsTheirBytes) {
  namespace cases = roro_vov_ozo::testing;
  Start();
  std::unique_ptr<PipePeer> peer = Connect();
  peer->Register("Probe");
  std::vector<WndRequest> expected;
  for (const cases::RecordCase<WndRequest>& c : cases::kWndRequestCases) {
    peer->Send(c.payload ? c.payload : WideToUtf8String(roro_vov_ozo::BuildFuncWndCommand(c.code, c.record)));
    expected.push_back(c.record);
  }
  for (const cases::ParamsCase& c : cases::kParamsCases) {
    peer->Send(cases::CommandWithParams(kCommandShowAccount, c.params));
    if (!c.request.traceID.empty())
      expected.push_back(c.request);
  }
  const size_t mark = LogCapture::Mark();
  for (const char* payload : cases::kRefusedPayloads)
    peer->Send(payload);
  Settle(*peer);
  EXPECT_EQ(page_requests_, expected);
  size_t refused = 0;
  for (const vq::testing::LogLine& line : LogCapture::LinesSince(mark))
    refused += line.message.find(u"Pipe handle message failed") != std::u16string::npos;
  EXPECT_EQ(refused, std::size(cases::kRefusedPayloads)) << "each payload that is no envelope is logged";

  size_t answers = peer->Frames().size();
  for (const cases::RecordCase<WndEvent>& c : cases::kWndEventCases) {
    SCOPED_TRACE(c.name);
    server_->SendWndEvent(u"Probe", c.record);
    ASSERT_EQ(peer->Frames(answers + 1).size(), answers + 1);
    const std::string& sent = peer->Payloads()[answers++];
    if (c.payload) {
      EXPECT_EQ(sent, c.payload);
    }
    EXPECT_EQ(roro_vov_ozo::ParseFuncWndResponse(Utf8ToWideString(sent)), c.record);
  }
}

// The service answers a question about a function as the shared cases
// write the answer.
TEST_F(UserServerTest, FunctionQueriesAreAnsweredAsTheirBytes) {
  Start();
  std::unique_ptr<PipePeer> peer = Connect();
  size_t answers = 0;
  for (const roro_vov_ozo::testing::RecordCase<FunctionQuery>& c : roro_vov_ozo::testing::kFunctionQueryCases) {
    if (!c.payload)
      continue;
    SCOPED_TRACE(c.name);
    FunctionQuery question = c.record;
    question.behavior = 2;
    peer->Send(WideToUtf8String(roro_vov_ozo::BuildFunctionQueryMessage(question)));
    ASSERT_EQ(peer->Frames(answers + 1).size(), answers + 1);
    EXPECT_EQ(peer->Payloads()[answers++], c.payload);
  }
}

// The registrations in the shared cases, as the main program writes them,
// are kept whole.
TEST_F(UserServerTest, RegistrationsArriveWhole) {
  Start();
  std::unique_ptr<PipePeer> peer = Connect();
  for (const roro_vov_ozo::testing::RecordCase<AppInfo>& c : roro_vov_ozo::testing::kAppInfoCases) {
    SCOPED_TRACE(c.name);
    peer->Send(c.payload);
    Settle(*peer);
    const std::u16string& name = c.record.appName;
    EXPECT_EQ(server_->GetAppLanguage(name), c.record.appLanguage);
    EXPECT_EQ(server_->GetAppChannel(name), c.record.appChannel);
    EXPECT_EQ(server_->GetAppVersion(name), c.record.appVersion);
    EXPECT_EQ(server_->GetAppTaskBarIcon(name), c.record.appTaskBarIcon);
    EXPECT_EQ(server_->GetAppModelId(name), c.record.appModelId);
    EXPECT_EQ(server_->GetAppTaskBarIconIndex(name), c.record.appTaskBarIndex);
    EXPECT_EQ(server_->GetAppTaskBarCluster(name), c.record.appTaskBarCluster);
  }
}

TEST_F(UserServerTest, APageWithoutCallbacksAnswersWindowRequestsWithNoWindowAndTheReason) {
  Start(/*unready=*/true);
  std::unique_ptr<PipePeer> peer = Connect();
  peer->Register("Probe");
  struct Case {
    const char* name;
    int command;
    int type;
    const char16_t* log;
    const char* reason;
  };
  const Case cases[] = {
      {"login", 0, 2, u"[NuvCommonWnd]executeShowLoginWndCallback not ready!", "前端环境未就绪或者参数缺失"},
      {"account", 3, 3, u"[NuvCommonWnd]Callback not ready!", "前端环境未就绪或者参数缺失"},
      {"custom page window", 120, 0, u"[NuvCommonWnd]executeShowCustomWndCallback not ready!",
       "前端环境未就绪或者参数缺失"},
      {"new custom window", 87, 0, u"[NuvCustomManager]CreateCustomWnd failed", ""},
  };
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t mark = LogCapture::Mark();
    Json::Value params(Json::objectValue);
    params["traceID"] = std::string("trace-") + c.name;
    params["appName"] = "Probe";
    params["functionName"] = "f";
    peer->Send(0, c.command, params);
    const std::vector<Json::Value> frames = peer->Frames(seen + 1);
    ASSERT_EQ(frames.size(), seen + 1);
    const Json::Value& answer = frames[seen++];
    EXPECT_EQ(answer["pipeMsgType"], 0);
    EXPECT_EQ(answer["commandType"], 4);
    Json::Value expected(Json::objectValue);
    expected["hWnd"] = 0;
    expected["type"] = c.type;
    expected["traceID"] = params["traceID"];
    expected["appendMsg"] = c.reason;
    EXPECT_EQ(answer["params"], expected);
    bool logged = false;
    for (const vq::testing::LogLine& line : LogCapture::LinesSince(mark))
      logged = logged || (line.message == c.log && line.level == u"err:");
    EXPECT_TRUE(logged);
  }
  peer->Send(0, 7, ParseJson(R"({"traceID":"t","appName":"Probe"})"));
  EXPECT_EQ(peer->FramesAfterQuiet().size(), seen) << "a refresh has no answer of its own";
}

TEST_F(UserServerTest, AClientAskingWhileNoPageCanServeItIsAnsweredEachTimeAndTheLinesStopAtTheCap) {
  // As without a display server: the page never comes, the client asks on.
  Start(/*unready=*/true);
  std::unique_ptr<PipePeer> peer = Connect();
  peer->Register("Probe");
  Settle(*peer);
  const size_t before = peer->Frames().size();
  const size_t mark = LogCapture::Mark();
  constexpr size_t kRequests = LogRateLimit::kDefaultMaxLines + 100;
  std::string batch;
  for (size_t i = 0; i < kRequests; ++i) {
    Json::Value params(Json::objectValue);
    params["traceID"] = "t-" + std::to_string(i);
    params["appName"] = "Probe";
    batch += Frame(WideToUtf8String(roro_vov_ozo::BuildPipeEnvelope(0, 0, params)));
  }
  peer->SendWhileServing(batch);
  const std::vector<Json::Value> frames = peer->Frames(before + kRequests);
  ASSERT_EQ(frames.size(), before + kRequests);
  for (size_t i = 0; i < kRequests; ++i) {
    const Json::Value& answer = frames[before + i]["params"];
    ASSERT_EQ(answer["traceID"], "t-" + std::to_string(i));
    ASSERT_EQ(answer["appendMsg"], "前端环境未就绪或者参数缺失");
  }
  size_t lines = 0;
  std::vector<std::u16string> limiter;
  for (const vq::testing::LogLine& line : LogCapture::LinesSince(mark)) {
    lines += line.message == u"[NuvCommonWnd]executeShowLoginWndCallback not ready!";
    if (line.function == u"LogRateLimit")
      limiter.push_back(line.message);
  }
  EXPECT_LE(lines, LogRateLimit::kDefaultMaxLines);
  EXPECT_EQ(limiter,
            std::vector<std::u16string>{u"Further lines of requests the common page could not serve are not written"});
}

TEST_F(UserServerTest, WindowAnswersGoToEveryClientOfTheApplication) {
  Start();
  std::unique_ptr<PipePeer> asking = Connect();
  std::unique_ptr<PipePeer> tray = Connect();
  std::unique_ptr<PipePeer> other = Connect();
  asking->Register("Probe");
  tray->Register("Probe", /*tray=*/true);
  other->Register("Other");
  for (PipePeer* peer : {asking.get(), tray.get(), other.get()})
    Settle(*peer);  // each has the query's answer now, then what follows
  WndEvent event;
  event.hWnd = 77;
  event.type = kWndEventLogin;
  event.traceID = u"t";
  server_->SendWndEvent(u"Probe", event);
  server_->SendInfoToApp(u"Probe", 100, ParseJson(R"({"seen":1})"));
  server_->SendWndEvent(u"Nobody", event);
  ASSERT_EQ(asking->Frames(3).size(), 3u);
  ASSERT_EQ(tray->Frames(3).size(), 3u);
  EXPECT_EQ(other->FramesAfterQuiet().size(), 1u);
  EXPECT_EQ(tray->Frames()[1]["params"], ParseJson(R"({"hWnd":77,"type":2,"traceID":"t","appendMsg":""})"));
  EXPECT_EQ(tray->Frames()[2]["msgInfoType"], 100);
  EXPECT_EQ(tray->Frames()[2]["params"], ParseJson(R"({"seen":1})"));
}

TEST_F(UserServerTest, TheApplicationsWindowsCloseWhenItsLastWindowClientLeaves) {
  Start();
  struct Case {
    const char* name;
    bool window_client_leaves_first;
    std::vector<std::string> after_first;
  };
  const Case cases[] = {
      {"the window client leaves", true, {"CloseAppWindows Probe"}},
      {"the tray client leaves", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager_calls_.clear();
    std::unique_ptr<PipePeer> tray = Connect();
    std::unique_ptr<PipePeer> window = Connect();
    tray->Register("Probe", /*tray=*/true);
    window->Register("Probe");
    Settle(*tray);
    Settle(*window);
    (c.window_client_leaves_first ? window : tray).reset();
    ASSERT_TRUE(PumpUntil([&] { return server_->ConnectedClients().size() == 1; }));
    EXPECT_EQ(manager_calls_, c.after_first);
    tray.reset();
    window.reset();
    ASSERT_TRUE(PumpUntil([&] { return server_->ConnectedClients().empty(); }));
  }
  manager_calls_.clear();
  std::unique_ptr<PipePeer> unregistered = Connect();
  unregistered.reset();
  ASSERT_TRUE(PumpUntil([&] { return server_->ConnectedClients().empty(); }));
  EXPECT_EQ(manager_calls_, (std::vector<std::string>{"CloseAppWindows ", "CloseAllAppWindows"}))
      << "the shared account window goes too, and with the last client every other";
}

TEST_F(UserServerTest, WindowsOfANameNobodyRegisteredCloseWithTheLastClient) {
  Start();
  std::unique_ptr<PipePeer> first = Connect();
  std::unique_ptr<PipePeer> last = Connect();
  first->Register("Probe");
  last->Register("Probe", /*tray=*/true);
  first->Send(R"({"pipeMsgType":0,"commandType":87,"params":{"traceID":"t","appName":"Ghost","functionName":"f"}})");
  Settle(*first);
  Settle(*last);
  manager_calls_.clear();
  first.reset();
  ASSERT_TRUE(PumpUntil([&] { return server_->ConnectedClients().size() == 1; }));
  EXPECT_EQ(manager_calls_, std::vector<std::string>{"CloseAppWindows Probe"}) << "a client is left";
  last.reset();
  ASSERT_TRUE(PumpUntil([&] { return server_->ConnectedClients().empty(); }));
  EXPECT_EQ(manager_calls_,
            (std::vector<std::string>{"CloseAppWindows Probe", "CloseAppWindows Probe", "CloseAllAppWindows"}))
      << "Ghost's window has no client of its own to close it";
}

TEST_F(UserServerTest, ASecondRegistrationOnAConnectionReplacesTheFirst) {
  Start();
  struct Case {
    const char* name;
    bool other_window_client_of_a;  // another connection registered A
    const char* second;             // the second registration's name
    bool second_tray;
    std::vector<std::string> closed;  // window-manager calls at the second registration
    bool reaches_for_a;               // what is sent to A's clients reaches this one
  };
  const Case cases[] = {
      {"A, then B", false, "B", false, {"CloseAppWindows A"}, false},
      {"A, then B while another window client of A stays", true, "B", false, {}, false},
      {"A, then A as a tray client", false, "A", true, {"CloseAppWindows A"}, true},
      {"A twice", false, "A", false, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<PipePeer> other;
    if (c.other_window_client_of_a) {
      other = Connect();
      other->Register("A");
      Settle(*other);
    }
    std::unique_ptr<PipePeer> peer = Connect();
    peer->Register("A");
    Settle(*peer);
    manager_calls_.clear();
    peer->Register(c.second, c.second_tray);
    Settle(*peer);
    EXPECT_EQ(manager_calls_, c.closed);
    server_->SendInfoToApp(u"A", 100, ParseJson(R"({"to":"A"})"));
    server_->SendInfoToApp(u"B", 100, ParseJson(R"({"to":"B"})"));
    Settle(*peer);
    std::vector<std::string> received;
    for (const Json::Value& frame : peer->Frames()) {
      if (frame["params"].isMember("to"))
        received.push_back(frame["params"]["to"].asString());
    }
    EXPECT_EQ(received, c.reaches_for_a ? std::vector<std::string>{"A"} : std::vector<std::string>{"B"})
        << "once, and only for the name it holds now";

    // A later client of A: its leaving closes A's windows only when the
    // moved client is no window client of A any more.
    manager_calls_.clear();
    std::unique_ptr<PipePeer> later = Connect();
    later->Register("A");
    later.reset();
    ASSERT_TRUE(PumpUntil([&] { return server_->ConnectedClients().size() == (other ? 2u : 1u); }));
    const bool a_keeps_a_window_client = other || (c.reaches_for_a && !c.second_tray);
    EXPECT_EQ(manager_calls_,
              a_keeps_a_window_client ? std::vector<std::string>{} : std::vector<std::string>{"CloseAppWindows A"});
    peer.reset();
    other.reset();
    ASSERT_TRUE(PumpUntil([&] { return server_->ConnectedClients().empty(); }));
  }
}

TEST_F(UserServerTest, RegistrationsAreForgottenWithTheirClients) {
  Start();
  // The campaign's registrations: long names with long values (as long as a
  // registration's texts may be), one client each.
  const std::string long_text(roro_vov_ozo::kMaxAppInfoTextBytes - 8, 'n');
  std::vector<std::unique_ptr<PipePeer>> peers;
  for (int i = 0; i < 40; ++i) {
    peers.push_back(Connect());
    Json::Value params(Json::objectValue);
    params["appName"] = std::to_string(i) + long_text;
    params["appTaskBarIcon"] = long_text;
    peers.back()->Send(1, 0, params);
  }
  std::unique_ptr<PipePeer> shared_first = Connect();
  std::unique_ptr<PipePeer> shared_second = Connect();
  shared_first->Send(R"({"pipeMsgType":1,"msgInfoType":0,"params":{"appName":"Probe","appLanguage":"ru"}})");
  Settle(*shared_first);
  shared_second->Register("Probe");
  ASSERT_TRUE(PumpUntil([&] { return server_->RegistrationBytes() >= 40 * 3 * long_text.size() * 2; }));
  EXPECT_LE(server_->HeldBytes(), server_->ConnectedClients().size() * roro_vov_ozo::kPipeReadChunk)
      << "each connection holds one read's room once its frames are in";

  peers.clear();
  shared_first.reset();
  ASSERT_TRUE(PumpUntil([&] { return server_->ConnectedClients().size() == 1; }));
  EXPECT_EQ(server_->GetAppLanguage(u"Probe"), u"") << "a client of the name is left: its last registration holds";
  EXPECT_LE(server_->RegistrationBytes(), 64u) << "the long names are gone";
  shared_second.reset();
  ASSERT_TRUE(PumpUntil([&] { return server_->ConnectedClients().empty(); }));
  EXPECT_EQ(server_->RegistrationBytes(), 0u);
  EXPECT_EQ(server_->GetAppLanguage(u"Probe"), u"en") << "forgotten with the last client of the name";
}

TEST_F(UserServerTest, RegistrationsAnswerForTheirApplicationUntilReplaced) {
  Start();
  std::unique_ptr<PipePeer> peer = Connect();
  EXPECT_EQ(server_->GetAppLanguage(u"Probe"), u"en") << "not registered";
  EXPECT_EQ(server_->GetAppChannel(u"Probe"), u"");
  peer->Send(R"({"pipeMsgType":1,"msgInfoType":0,"params":{"appName":"Probe","appLanguage":"ru","appChannel":"c1",)"
             R"("appVersion":"1.2.3.4","appTaskBarIcon":"/opt/v","appModelId":"m","appTaskBarIndex":3,)"
             R"("appTaskBarCluster":true}})");
  Settle(*peer);
  EXPECT_EQ(server_->GetAppLanguage(u"Probe"), u"ru");
  EXPECT_EQ(server_->GetAppChannel(u"Probe"), u"c1");
  EXPECT_EQ(server_->GetAppVersion(u"Probe"), u"1.2.3.4");
  EXPECT_EQ(server_->GetAppTaskBarIcon(u"Probe"), u"/opt/v");
  EXPECT_EQ(server_->GetAppModelId(u"Probe"), u"m");
  EXPECT_EQ(server_->GetAppTaskBarIconIndex(u"Probe"), 3);
  EXPECT_TRUE(server_->GetAppTaskBarCluster(u"Probe"));
  peer->Send(R"({"pipeMsgType":1,"msgInfoType":0,"params":{"appName":"Probe"}})");
  Settle(*peer);
  EXPECT_EQ(server_->GetAppLanguage(u"Probe"), u"") << "a later registration replaces every field";
  EXPECT_FALSE(server_->GetAppTaskBarCluster(u"Probe"));
}

TEST_F(UserServerTest, ASecondServerOfTheNameGivesWay) {
  Start();
  NuvUserServer second;
  const size_t mark = LogCapture::Mark();
  EXPECT_EQ(second.StartServing(kApp), NuvUserServer::StartResult::already_running);
  EXPECT_TRUE(LogCapture::Has(mark, u"NuvUserServer::RunNuvUserServer", u"[NuvUserServer]Error already exists!"));
  EXPECT_TRUE(Connect()->ok()) << "the first keeps serving";
  server_->FinishServing();
  EXPECT_FALSE(vq::platform::NamedLock::is_held(u"Zel_NuvLoginServerMutex_Probe"));
}

// The idle exit on a manual clock: the stand-in page's timer, and the loop's
// exit value when it fires.
class IdleExitTest : public UserServerTest {
 protected:
  std::optional<int32_t> Advance(std::chrono::milliseconds by) {
    clock_.advance(by);
    return vq::win::MessageLoop().run_until_idle();
  }
  vq::platform::ScopedManualClock clock_{vq::platform::Nanos{1'000'000'000}};
};

TEST_F(IdleExitTest, TheServiceEndsTenSecondsAfterStartWithoutAClient) {
  Start(/*unready=*/true);
  EXPECT_FALSE(Advance(9999ms));
  EXPECT_EQ(Advance(1ms), 0);
}

TEST_F(IdleExitTest, TheServiceEndsTwoSecondsAfterTheLastClientUnlessOneComesBack) {
  Start(/*unready=*/true);
  std::unique_ptr<PipePeer> peer = Connect();
  EXPECT_FALSE(Advance(20s)) << "a client is there";
  peer.reset();
  ASSERT_TRUE(PumpUntil([&] { return server_->ConnectedClients().empty(); }));
  EXPECT_FALSE(Advance(1500ms));
  peer = Connect();
  EXPECT_FALSE(Advance(5s)) << "it came back in time";
  peer.reset();
  ASSERT_TRUE(PumpUntil([&] { return server_->ConnectedClients().empty(); }));
  EXPECT_FALSE(Advance(1999ms));
  EXPECT_EQ(Advance(1ms), 0);
}

}  // namespace
