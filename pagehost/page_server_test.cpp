// The page server on the stub engine, in this process: the server runs on a
// thread of its own under the manual clock; the test is a raw page client.
#include "pagehost/page_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "common/log_capture_test_support.h"
#include "common/log_writer.h"
#include "pagehost/engine_lookup.h"
#include "pagehost/host_folders.h"
#include "pagehost/host_switches.h"
#include "pagehost/page_client_test_support.h"
#include "pagehost/pagehost_test_support.h"
#include "pagehost/text_scale_test_support.h"
#include "pageipc/ipc_catalogue.h"
#include "platform/clock/scoped_manual_clock.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/window/message_queue.h"
#include "yybase/threading/thread_task_runner.h"

namespace {

using namespace pagehost::ipc;
using pagehost::testing::DecodeMessage;
using pagehost::testing::DecodeReply;
using pagehost::testing::FakeTextScale;
using pagehost::testing::RawPageClient;
using Webarbor::WebViewServerInstanceManger;
using YY::Base::Memory::MakeRefPtr;
using YY::Base::Memory::RefPtr;

constexpr char16_t kSharedName[] = u"1.WebarborClient.test";
constexpr auto kWait = std::chrono::seconds(10);
constexpr uint32_t kENotImpl = 0x80004001;
constexpr uint32_t kEInvalidArg = 0x80070057;

class PageServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_log_.Loaded()) << engine_log_.Error();
    engine_log_.ClearLog();
    // The process's log is made where the log capture put it, before the
    // folders below move.
    (void)ProcessLogWriter();
    for (const char* variable : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
      env_.set(variable, temp_.path().c_str());
    env_.set(kEngineCorePathVariable, vq::platform::join_path(vq::platform::program_folder(), "testengine").c_str());
    ResetEngineLookupForTesting();
    ResetHostFoldersForTesting();
  }
  void TearDown() override {
    if (server_.joinable()) {
      OnServer([] { vq::win::post_quit_message(0); });
      server_.join();
    }
    HostSwitches::Get().Parse({});
    ResetEngineLookupForTesting();
    ResetHostFoldersForTesting();
  }

  // Runs a page server with these switches on its own thread.
  void StartServer(std::vector<std::u16string> switches) {
    switches.insert(switches.begin(), u"PageHost64");
    HostSwitches::Get().Parse(switches);
    std::promise<void> started;
    std::future<void> running = started.get_future();
    server_ = std::thread([this, &started] {
      auto runner = YY::Base::Threading::ThreadTaskRunnerProxyImpl::CreateForCurrentThread();
      Webarbor::SetMainTaskRunner(runner);
      auto manager = MakeRefPtr<WebViewServerInstanceManger>(
          kSharedName, CChromeApp::Environment{vq::platform::SettingsStore(temp_ / "settings"), [] { return 1; }});
      // The host's end is recorded, never this process's.
      manager->SetHostEndForTesting([this](pagehost::HostEndWatch::Reason reason, int32_t) {
        std::lock_guard lock(endings_mutex_);
        endings_.push_back(reason);
      });
      runner_ = runner;
      manager_ = manager;
      started.set_value();
      const int32_t result = manager->Run();
      manager_.Reset();
      manager.Reset();
      result_.set_value(result);
      runner_.Reset();
      runner.Reset();
    });
    running.wait();
  }

  // Runs `task` on the server's thread and waits for it.
  void OnServer(std::function<void()> task) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    const RefPtr<YY::Base::Threading::TaskRunner> runner = runner_.Lock();
    ASSERT_TRUE(runner) << "the server still runs";
    runner->PostTask([task, done] {
      task();
      done->set_value();
    });
    ASSERT_EQ(finished.wait_for(kWait), std::future_status::ready) << "the server ran the task";
  }
  // Asks the server until `holds` is true on its thread, for at most 10 s.
  bool WaitOnServer(const std::function<bool(WebViewServerInstanceManger&)>& holds) {
    const auto give_up = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < give_up) {
      bool held = false;
      OnServer([&] {
        if (auto manager = manager_.Lock())
          held = holds(*manager);
      });
      if (held)
        return true;
      std::this_thread::yield();
    }
    return false;
  }
  // The result of Run once the server ended by itself within 10 s.
  std::optional<int32_t> ServerResult() {
    std::future<int32_t> result = result_.get_future();
    if (result.wait_for(kWait) != std::future_status::ready)
      return std::nullopt;
    server_.join();
    return result.get();
  }
  // A client that connected and got its OnInitReady.
  std::unique_ptr<RawPageClient> Client() {
    auto client = std::make_unique<RawPageClient>();
    EXPECT_TRUE(client->Connect(kSharedName));
    EXPECT_TRUE(client->ReceiveNamed(IPC_WebViewServerInstance_OnInitReady::kName));
    return client;
  }
  std::vector<pagehost::HostEndWatch::Reason> Endings() {
    std::lock_guard lock(endings_mutex_);
    return endings_;
  }
  std::vector<std::string> LogLines(const std::string& prefix) const {
    std::vector<std::string> lines;
    const std::string log = engine_log_.Log();
    for (size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
      if (log.compare(start, prefix.size(), prefix) == 0)
        lines.push_back(log.substr(start, end - start));
    }
    return lines;
  }

  vq::platform::ScopedManualClock clock_{vq::platform::Nanos{1'000'000'000}};
  vq::platform::ScopedTempFolder temp_;
  vq::platform::ScopedEnv env_;
  pagehost::testing::StubEngineModule engine_log_;
  FakeTextScale desktop_{1.25};
  std::thread server_;
  YY::Base::Memory::WeakPtr<YY::Base::Threading::TaskRunner> runner_;
  YY::Base::Memory::WeakPtr<WebViewServerInstanceManger> manager_;
  std::promise<int32_t> result_;
  std::mutex endings_mutex_;
  std::vector<pagehost::HostEndWatch::Reason> endings_;
};

TEST_F(PageServerTest, EachClientIsToldTheScaleAndBothHearAChange) {
  StartServer({});
  auto first = Client();
  RawPageClient second;
  ASSERT_TRUE(second.Connect(kSharedName));
  const std::optional<IpcMessage> ready = second.ReceiveNamed(IPC_WebViewServerInstance_OnInitReady::kName);
  ASSERT_TRUE(ready);
  const auto values = DecodeMessage<IPC_WebViewServerInstance_OnInitReady>(*ready);
  ASSERT_TRUE(values);
  EXPECT_FALSE(std::get<0>(*values)) << "no forced scale";
  EXPECT_DOUBLE_EQ(std::get<1>(*values), 1.25);

  desktop_.Change(1.5);
  for (RawPageClient* client : {first.get(), &second}) {
    const auto change = client->ReceiveNamed(IPC_WebViewServerInstance_OnTextScaleFactorChanged::kName);
    ASSERT_TRUE(change);
    EXPECT_DOUBLE_EQ(std::get<0>(*DecodeMessage<IPC_WebViewServerInstance_OnTextScaleFactorChanged>(*change)), 1.5);
  }

  first->Close();
  ASSERT_TRUE(WaitOnServer([](auto& server) { return server.ClientCount() == 1; }));
  clock_.advance(std::chrono::milliseconds(1000));
  EXPECT_TRUE(WaitOnServer([](auto& server) { return server.ClientCount() == 1; }))
      << "one client left keeps the server running past its check";
}

TEST_F(PageServerTest, AForcedScaleIsRaisedToOneAndNoWatcherStarts) {
  StartServer({u"--force-device-scale-factor=0.5"});
  RawPageClient client;
  ASSERT_TRUE(client.Connect(kSharedName));
  const auto ready = client.ReceiveNamed(IPC_WebViewServerInstance_OnInitReady::kName);
  ASSERT_TRUE(ready);
  const auto values = DecodeMessage<IPC_WebViewServerInstance_OnInitReady>(*ready);
  ASSERT_TRUE(values && std::get<0>(*values));
  float forced = 0;
  std::memcpy(&forced, &*std::get<0>(*values), sizeof(forced));
  EXPECT_EQ(forced, 1.0f);
  EXPECT_DOUBLE_EQ(std::get<1>(*values), 1.0);
  EXPECT_FALSE(desktop_.Opened());
}

// A view request whose name no table lists.
IpcMessage UnknownViewRequest(uint32_t view_id, uint64_t request_id) {
  IpcMessage message;
  Webarbor::Ipc::IpcBeginMessage(message);
  Webarbor::Ipc::IpcWriteName(message, "IPC_View_NoSuchRequest", 22);
  Webarbor::Ipc::IpcWriteUInt32(message, view_id);
  Webarbor::Ipc::IpcFinishMessage(message);
  Webarbor::Ipc::IpcSetRequestId(message, request_id);
  return message;
}

// A CreateView whose view id is a text item.
IpcMessage MalformedCreateView(uint64_t request_id) {
  IpcMessage message;
  Webarbor::Ipc::IpcBeginMessage(message);
  Webarbor::Ipc::IpcWriteName(message, "IPC_Process_CreateView", 22);
  Webarbor::Ipc::IpcWriteWideText(message, u"x", 1);
  Webarbor::Ipc::IpcFinishMessage(message);
  Webarbor::Ipc::IpcSetRequestId(message, request_id);
  return message;
}

TEST_F(PageServerTest, RequestsAreAnsweredWithTheirStatuses) {
  StartServer({});
  auto client = Client();
  const std::u16string none;
  ASSERT_TRUE(client->Send(MalformedCreateView(1)));
  ASSERT_TRUE((client->SendRequest<IPC_Process_CreateView>(2, 0u, 0x77u, 0, 0, 0, 0, none)));
  ASSERT_TRUE((client->SendRequest<IPC_Process_CreateView>(3, 0xFFFFFFFFu, 0x77u, 0, 0, 0, 0, none)));
  ASSERT_TRUE((client->SendRequest<IPC_Process_CreateView>(4, 5u, 0x77u, 0, 0, 0, 0, std::u16string(u"not json"))));
  ASSERT_TRUE((client->SendRequest<IPC_Process_CreateView>(5, 5u, 0x77u, 0, 0, 0, 0, none)));
  ASSERT_TRUE(client->SendRequest<IPC_View_Refresh>(6, 9u));
  ASSERT_TRUE(client->Send(UnknownViewRequest(5, 7)));
  ASSERT_TRUE(client->SendRequest<IPC_Process_PassSetForegroundWindow>(8, 0x99u));
  // The requests that do nothing answer nothing.
  uint64_t id = 100;
  ASSERT_TRUE(client->SendRequest<IPC_View_Move>(id++, 5u, 1, 2, 3, 4));
  ASSERT_TRUE(client->SendRequest<IPC_View_Zoom>(id++, 5u, 2));
  ASSERT_TRUE(client->SendRequest<IPC_View_Mute>(id++, 5u, 1u));
  ASSERT_TRUE(client->SendRequest<IPC_View_Pause>(id++, 5u, 1));
  ASSERT_TRUE(client->SendRequest<IPC_View_Restart>(id++, 5u));
  ASSERT_TRUE(client->SendRequest<IPC_View_ChangeSpeed>(id++, 5u, 2.0));
  ASSERT_TRUE(client->SendRequest<IPC_View_AutoRefresh>(id++, 5u, 1));
  ASSERT_TRUE(client->SendRequest<IPC_View_CaptureScreen>(id++, 5u));
  ASSERT_TRUE(client->SendRequest<IPC_View_Closing>(id++, 5u, 1));
  ASSERT_TRUE(client->SendRequest<IPC_View_NavigateFlashGame>(id++, 5u, none, none));
  ASSERT_TRUE(client->SendRequest<IPC_View_NavigateGameArena>(id++, 5u, none, none, none, none));
  ASSERT_TRUE(client->SendRequest<IPC_View_ExecScriptWhenDocumentReady>(id++, 5u, none, 0));
  ASSERT_TRUE(client->SendRequest<IPC_View_Refresh>(200, 9u));  // the last answer

  std::vector<std::pair<uint64_t, uint32_t>> replies;
  while (replies.empty() || replies.back().first != 200) {
    const auto reply = client->ReceiveNamed("ReplyIpcMessage");
    ASSERT_TRUE(reply) << "after " << replies.size() << " replies";
    replies.push_back(*DecodeReply(*reply));
  }
  const std::vector<std::pair<uint64_t, uint32_t>> expected = {
      {1, kEInvalidArg}, {2, kEInvalidArg}, {3, kEInvalidArg}, {4, 0},           {5, 0x800700B7},
      {6, 0x80070490},   {7, 0x80004002},   {8, kENotImpl},    {200, 0x80070490}};
  EXPECT_EQ(replies, expected);
  EXPECT_EQ(LogLines("create"), std::vector<std::string>{"create id=1 parent=119 transparent=0 window=1 url="})
      << "options that are not JSON leave the defaults";
}

TEST_F(PageServerTest, WhenTheLastClientLeavesItsViewsCloseAPlaceholderIsMadeAndTheServerEnds) {
  StartServer({u"--ClientWaitTimeout=500"});
  auto client = Client();
  ASSERT_TRUE((client->SendRequest<IPC_Process_CreateView>(1, 3u, 0u, 0, 0, 0, 0,
                                                           std::u16string(u"{\"url\":\"https://a.test/\"}"))));
  ASSERT_TRUE(client->ReceiveNamed(IPC_ViewHost_OnMainFrameLoadCompleted::kName)) << "the view's page loaded";
  client->Close();
  ASSERT_TRUE(WaitOnServer([](auto& server) { return server.ClientCount() == 0 && server.HasPlaceholder(); }));
  EXPECT_EQ(LogLines("browser id=1 close"), std::vector<std::string>{"browser id=1 close"});
  EXPECT_EQ(LogLines("create id=2"),
            std::vector<std::string>{"create id=2 parent=0 transparent=1 window=0 url=brz://123"});
  // The period, and the runner's timing wheel's 8 ms buckets.
  clock_.advance(std::chrono::milliseconds(500 + 8));
  EXPECT_EQ(ServerResult(), 0) << "the client check ended the server";
  EXPECT_TRUE(Endings().empty()) << "an ordinary end needs no deadline";
}

// The engine can hold the server's thread (a page's end waiting on a
// starved helper process): no client check runs, yet the host must end.
TEST_F(PageServerTest, TheLastClientsLeaveEndsTheHostWhileTheEngineHoldsItsThread) {
  StartServer({u"--ClientWaitTimeout=500"});
  auto client = Client();
  const pagehost::HostEndWatch* watch = nullptr;
  OnServer([&] { watch = manager_.Lock()->HostEndWatchForTesting(); });
  ASSERT_TRUE(watch);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  runner_.Lock()->PostTask([released] { released.wait(); });

  client->Close();
  const auto give_up = std::chrono::steady_clock::now() + kWait;
  while (!watch->Armed() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::yield();
  EXPECT_TRUE(watch->Armed()) << "the client's leave was met off the held thread";
  clock_.advance(std::chrono::milliseconds(500) + WebViewServerInstanceManger::kWayOutBudget);
  EXPECT_EQ(Endings(), std::vector{pagehost::HostEndWatch::Reason::kNoClient});

  release.set_value();
  ASSERT_TRUE(WaitOnServer([](auto& server) { return server.ClientCount() == 0; }));
  clock_.advance(std::chrono::milliseconds(500 + 8));
  EXPECT_EQ(ServerResult(), 0) << "released, the server ends as ever";
}

TEST_F(PageServerTest, CookieAnswersGoOnlyToTheClientThatAsked) {
  StartServer({});
  auto a = Client();
  auto b = Client();
  ASSERT_TRUE(a->SendMessage<IPC_Process_SetCookie>(std::u16string(), std::u16string(u"https://a.test/"),
                                                    std::u16string(u"a=1")));
  ASSERT_TRUE(b->SendMessage<IPC_Process_SetCookie>(std::u16string(), std::u16string(u"https://b.test/"),
                                                    std::u16string(u"b=2")));
  ASSERT_TRUE(
      a->SendMessage<IPC_Process_GetCookieEx>(std::u16string(u"a"), std::u16string(u"https://a.test/"), 1u, 0u));
  const auto for_a = a->ReceiveNamed(IPC_Process_GetCookieEx::kName);
  ASSERT_TRUE(for_a);
  EXPECT_EQ(*DecodeMessage<IPC_Process_GetCookieEx>(*for_a),
            IPC_Process_GetCookieEx::Values(u"https://a.test/", u"cookie[0]: a=1; path=/; secure\n", 1, 1));
  ASSERT_TRUE(b->SendMessage<IPC_Process_GetCookie>(std::u16string(), std::u16string(u"https://b.test/"), 1u));
  const auto for_b = b->ReceiveNamed(IPC_Process_GetCookie::kName);
  ASSERT_TRUE(for_b);
  EXPECT_EQ(*DecodeMessage<IPC_Process_GetCookie>(*for_b),
            IPC_Process_GetCookie::Values(u"https://b.test/", u"cookie[0]: b=2; path=/; secure\n", 1));

  ASSERT_TRUE(a->SendRequest<IPC_View_Refresh>(9, 4u));
  std::vector<std::string> skipped;
  ASSERT_TRUE(a->ReceiveNamed("ReplyIpcMessage", &skipped));
  EXPECT_EQ(skipped, std::vector<std::string>{}) << "the other client's answer never reached this one";
}

// A log line of `function` whose message begins with `text`, since `mark`.
bool Logged(size_t mark, std::u16string_view function, std::u16string_view text) {
  for (const vq::testing::LogLine& line : vq::testing::LogCapture::LinesSince(mark)) {
    if (line.function == function && line.message.starts_with(text))
      return true;
  }
  return false;
}

TEST_F(PageServerTest, ClientsPastTheLimitAreRefusedAndOneLeavingLetsTheNextIn) {
  StartServer({});
  const size_t mark = vq::testing::LogCapture::Mark();
  constexpr size_t kBeyond = 20;
  std::vector<std::unique_ptr<RawPageClient>> clients;
  for (size_t i = 0; i < WebViewServerInstanceManger::kMaxClients; ++i) {
    clients.push_back(Client());
    ASSERT_TRUE(clients.back()->Connected()) << i;
  }
  for (size_t i = 0; i < kBeyond; ++i) {
    RawPageClient refused;
    ASSERT_TRUE(refused.Connect(kSharedName));
    EXPECT_TRUE(refused.WaitClosed()) << "closed without a word";
  }
  EXPECT_TRUE(
      WaitOnServer([](auto& server) { return server.ClientCount() == WebViewServerInstanceManger::kMaxClients; }));
  EXPECT_TRUE(Logged(mark, u"Webarbor::WebViewServerInstanceManger::OnConnected",
                     u"a client is refused: 255 clients are connected already"));

  clients.front()->Close();
  ASSERT_TRUE(
      WaitOnServer([](auto& server) { return server.ClientCount() == WebViewServerInstanceManger::kMaxClients - 1; }));
  EXPECT_TRUE(Client()->Connected()) << "the limit is on clients at once";
}

TEST_F(PageServerTest, AClientThatNeverReadsItsEventsIsDroppedWithThem) {
  StartServer({});
  const size_t mark = vq::testing::LogCapture::Mark();
  auto stalled = Client();
  auto reading = Client();
  ASSERT_TRUE((stalled->SendRequest<IPC_Process_CreateView>(1, 3u, 0u, 0, 0, 0, 0, std::u16string())));
  ASSERT_TRUE(stalled->ReceiveNamed("ReplyIpcMessage"));
  // Each navigation to a long address comes back as events that carry it;
  // the client reads none of them: past the bound they are refused, and the
  // client is kept while the server waits for it to take something.
  const std::u16string address = u"https://a.test/" + std::u16string(256 * 1024, u'p');
  size_t most_held = 0;
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(stalled->SendMessage<IPC_View_Navigate>(3u, address, 0));
    OnServer([&] {
      if (auto manager = manager_.Lock())
        most_held = std::max(most_held, manager->HeldBytes());
    });
  }
  EXPECT_TRUE(Logged(mark, u"Webarbor::Ipc::IpcMessageDispatcher::PostIpcMessage", u"the peer is behind"));
  size_t clients = 0;
  OnServer([&] {
    if (auto manager = manager_.Lock())
      clients = manager->ClientCount();
  });
  EXPECT_EQ(clients, 2u) << "being behind alone ends nothing";
  // It takes nothing for the whole watch: dropped.
  clock_.advance(std::chrono::milliseconds(Webarbor::Ipc::kStalledPeerTimeoutMs));
  ASSERT_TRUE(WaitOnServer([](auto& server) { return server.ClientCount() == 1; }));
  EXPECT_LE(most_held, Webarbor::Ipc::kMaxUnsentIpcBytes + 4 * 2 * address.size());
  EXPECT_TRUE(WaitOnServer([](auto& server) { return server.HeldBytes() == 0; })) << "its events went with it";
  EXPECT_TRUE(Logged(mark, u"Webarbor::Ipc::IpcMessageDispatcher::DropStalledPeer", u"the peer does not read"));

  ASSERT_TRUE(reading->SendRequest<IPC_View_Refresh>(7, 9u));
  const auto reply = reading->ReceiveNamed("ReplyIpcMessage");
  ASSERT_TRUE(reply) << "the other client is served on";
  EXPECT_EQ(*DecodeReply(*reply), std::make_pair(uint64_t{7}, uint32_t{0x80070490}));
}

TEST_F(PageServerTest, AClientsViewsStopAtTheLimit) {
  StartServer({});
  const size_t mark = vq::testing::LogCapture::Mark();
  auto client = Client();
  const std::u16string none;
  const uint32_t last = static_cast<uint32_t>(Webarbor::WebViewServerInstance::kMaxViews) + 1;
  for (uint32_t view = 1; view <= last; ++view)
    ASSERT_TRUE((client->SendRequest<IPC_Process_CreateView>(view, view, 0u, 0, 0, 0, 0, none)));
  std::vector<std::pair<uint64_t, uint32_t>> refused;
  for (uint32_t view = 1; view <= last; ++view) {
    const auto reply = client->ReceiveNamed("ReplyIpcMessage");
    ASSERT_TRUE(reply) << view;
    if (DecodeReply(*reply)->second != 0)
      refused.push_back(*DecodeReply(*reply));
  }
  EXPECT_EQ(refused, (std::vector<std::pair<uint64_t, uint32_t>>{{last, 0x800705AA}}));
  EXPECT_TRUE(Logged(mark, u"Webarbor::WebViewServerInstance::CreateView", u"view 65 is refused"));

  ASSERT_TRUE(client->SendMessage<IPC_View_Close>(1u));
  ASSERT_TRUE((client->SendRequest<IPC_Process_CreateView>(500, 500u, 0u, 0, 0, 0, 0, none)));
  const auto reply = client->ReceiveNamed("ReplyIpcMessage");
  ASSERT_TRUE(reply);
  EXPECT_EQ(*DecodeReply(*reply), std::make_pair(uint64_t{500}, uint32_t{0})) << "a closed view makes room";
}

}  // namespace
