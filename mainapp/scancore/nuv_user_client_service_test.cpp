// The account client against a stand-in service process
// (testdata/nuv_login_server_fake.cpp): starting it, reconnecting when it is
// killed, and the relaunch guard on a manual clock; then against the real
// service.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/app_paths.h"
#include "common/text_utils.h"
#include "mainapp/scancore/nuv_user_client.h"
#include "platform/clock/scoped_manual_clock.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/ipc/named_lock.h"
#include "platform/process/run_process.h"
#include "platform/text/utf.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"

namespace NuvUser {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

class Events final : public IUserClientCtrl {
 public:
  explicit Events(NuvUserClient& client) : client_(client) { client_.AddObserver(this); }
  ~Events() override { client_.RemoveObserver(this); }
  void OnLogin() override { calls.push_back("login"); }
  void OnLogout() override { calls.push_back("logout"); }
  void OnUserSwitched() override {}
  void OnUserInfoRefreshed() override {}
  void OnConnected() override { calls.push_back("connected"); }
  void OnDisconnected() override { calls.push_back("disconnected"); }
  void OnReconnectFailed() override { calls.push_back("reconnect failed"); }
  void OnCustomWndInfo(int code, const std::u16string&) override { calls.push_back("custom " + std::to_string(code)); }
  std::vector<std::string> calls;

 private:
  NuvUserClient& client_;
};

class AccountServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A runtime folder of this test's own: services of earlier tests never answer.
    ::chmod(temp_.path().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", temp_.path().c_str(), 1);
    setenv("VQ_FAKE_LOGIN_SERVER_DIR", temp_.path().c_str(), 1);
    client_.app_info.appName = kAppName;
    client_.SetLoginServerPath(GetProgramFilePath(u"NuvLoginServerFake"));
  }
  void TearDown() override {
    for (const std::string& pid : Listening())
      ::kill(std::stoi(pid), SIGKILL);
  }

  std::string Path(const char* file) const { return temp_.path() + "/" + file; }
  std::vector<std::string> Listening() const {
    std::vector<std::string> pids;
    for (const std::string& line : ReadLines(Path("starts.log")))
      if (line.rfind("listening ", 0) == 0)
        pids.push_back(line.substr(10));
    return pids;
  }
  // Another process's progress: looked at every few milliseconds, for at
  // most a generous while.
  static bool WaitFor(const std::function<bool()>& done, int rounds = 2000) {
    for (int i = 0; i < rounds && !done(); ++i) {
      vq::win::MessageLoop().run_until_idle();
      std::this_thread::sleep_for(10ms);
    }
    return done();
  }
  std::vector<std::string> Announcements() const {
    std::vector<std::string> found;
    for (const std::string& line : ReadLines(Path("received.log")))
      if (line.find("\"msgInfoType\":0") != std::string::npos)
        found.push_back(line);
    return found;
  }
  void Push(const std::string& message) {
    Json::Value params(Json::objectValue);
    Json::Reader().parse(message, params["push"]);
    ASSERT_EQ(client_.Send(WideToUtf8String(roro_vov_ozo::BuildPipeEnvelope(0, 99, params))), 0);
  }
  // The service listens; the next reconnect attempt, half a second on,
  // connects.
  void ReconnectWhenListening(const vq::platform::ScopedManualClock& clock, size_t starts) {
    auto listening = [&] { return Listening().size() == starts; };
    // A start that waits for an ending service's lock happens at one of the
    // half-second reconnect attempts.
    for (int attempt = 0; attempt < 20 && !WaitFor(listening, 50); ++attempt) {
      clock.advance(500ms);
      vq::win::MessageLoop().run_until_idle();
    }
    ASSERT_TRUE(WaitFor(listening));
    clock.advance(500ms);
    vq::win::MessageLoop().run_until_idle();
    ASSERT_TRUE(client_.IsConnected());
  }
  void Kill(const std::string& pid) { ASSERT_EQ(::kill(std::stoi(pid), SIGKILL), 0); }

  static constexpr char16_t kAppName[] = u"DezudTest";
  vq::platform::ScopedTempFolder temp_;
  NuvUserClient client_;
};

TEST_F(AccountServiceTest, StartsTheServiceAndAnnouncesItselfOnceItListens) {
  vq::platform::ScopedManualClock clock(vq::platform::Nanos{1'000'000'000});
  Events events(client_);
  ASSERT_TRUE(client_.StartLoginServer());
  if (!client_.IsConnected())
    ReconnectWhenListening(clock, 1);
  ASSERT_TRUE(WaitFor([&] { return Announcements().size() == 1; }));
  Json::Value announced;
  ASSERT_TRUE(Json::Reader().parse(Announcements()[0], announced));
  EXPECT_EQ(announced["params"]["appName"], "DezudTest");
  EXPECT_EQ(events.calls, std::vector<std::string>{"connected"});

  Push(R"({"pipeMsgType":1,"msgInfoType":1,"params":{"bLogin":true,"uid":"u-7"}})");
  Push(R"({"pipeMsgType":1,"msgInfoType":90,"params":{"x":1}})");
  Push(R"({"pipeMsgType":1,"msgInfoType":2,"params":{}})");
  ASSERT_TRUE(WaitFor([&] { return events.calls.size() == 4; }));
  EXPECT_EQ(events.calls, (std::vector<std::string>{"connected", "login", "custom 90", "logout"}));
  EXPECT_EQ(client_.GetUserInfo(), UserInfo{});
}

TEST_F(AccountServiceTest, AServiceAlreadyRunningIsNotStartedAgain) {
  const auto started = vq::platform::run_process_and_wait(vq::text::to_utf8(GetProgramFilePath(u"NuvLoginServerFake")),
                                                          {"--user_server=DezudTest"}, 0ms);
  ASSERT_TRUE(started.started);
  ASSERT_TRUE(WaitFor([&] { return Listening().size() == 1; }));
  ASSERT_TRUE(client_.StartLoginServer());
  EXPECT_TRUE(client_.IsConnected()) << "connected at once";
  EXPECT_EQ(client_.GetServiceStartsForTesting(), 0);
}

TEST_F(AccountServiceTest, AServiceHeldByAnEndingInstanceStartsOnceTheLockIsFree) {
  vq::platform::ScopedManualClock clock(vq::platform::Nanos{1'000'000'000});
  auto ending = std::make_unique<vq::platform::NamedLock>(
      vq::platform::NamedLock::try_acquire(u"Zel_NuvLoginServerMutex_DezudTest"));
  ASSERT_TRUE(ending->held());
  ASSERT_TRUE(client_.StartLoginServer());
  EXPECT_EQ(client_.GetServiceStartsForTesting(), 0) << "someone holds the name";
  clock.advance(500ms);
  vq::win::MessageLoop().run_until_idle();
  EXPECT_EQ(client_.GetServiceStartsForTesting(), 0) << "and still holds it";
  ending.reset();
  clock.advance(500ms);
  vq::win::MessageLoop().run_until_idle();
  EXPECT_EQ(client_.GetServiceStartsForTesting(), 1);
  ReconnectWhenListening(clock, 1);
  ASSERT_TRUE(WaitFor([&] { return Announcements().size() == 1; }));
}

TEST_F(AccountServiceTest, AKilledServiceIsRestartedOnceAMinute) {
  vq::platform::ScopedManualClock clock(vq::platform::Nanos{1'000'000'000});
  Events events(client_);
  ASSERT_TRUE(client_.StartLoginServer());
  if (!client_.IsConnected())
    ReconnectWhenListening(clock, 1);
  ASSERT_TRUE(WaitFor([&] { return Announcements().size() == 1; }));

  Kill(Listening()[0]);
  ASSERT_TRUE(WaitFor([&] { return !client_.IsConnected(); }));
  EXPECT_TRUE(client_.IsRelaunchGuardSet());
  // The killed service's lock may outlive its pipe for a moment; then the
  // next reconnect attempt starts the service.
  ReconnectWhenListening(clock, 2);
  EXPECT_EQ(client_.GetServiceStartsForTesting(), 2);
  ASSERT_TRUE(WaitFor([&] { return Announcements().size() == 2; })) << "announced again";

  Kill(Listening()[1]);
  ASSERT_TRUE(WaitFor([&] { return !client_.IsConnected(); }));
  EXPECT_EQ(events.calls,
            (std::vector<std::string>{"connected", "disconnected", "connected", "disconnected", "reconnect failed"}));
  EXPECT_EQ(client_.GetServiceStartsForTesting(), 2) << "no restart within the minute";
  clock.advance(10s);
  vq::win::MessageLoop().run_until_idle();
  EXPECT_FALSE(client_.IsConnected()) << "and no reconnect attempts";

  clock.advance(kRelaunchGuardMs * 1ms);
  vq::win::MessageLoop().run_until_idle();
  EXPECT_FALSE(client_.IsRelaunchGuardSet()) << "the guard ends a minute after the relaunch";
}

// The real service, whose common page is scripted to report a signed-in
// user when asked to refresh: the client starts it, registers, and hears the
// user as information 1. Real time: the client reconnects every half second
// until the service listens.
TEST_F(AccountServiceTest, TheRealServiceTellsARegisteredClientWhoIsSignedIn) {
  std::ofstream(Path("account.json")) << R"({"logged_in":true,"user":{"uid":"u-42","email":"a@b.test",)"
                                      << R"("display_name":"Tester","avatar_url":""}})";
  setenv("VQ_SCRIPTED_ACCOUNT", Path("account.json").c_str(), 1);
  client_.SetLoginServerPath(GetProgramFilePath(u"NuvLoginServerScripted"));
  Events events(client_);
  ASSERT_TRUE(client_.StartLoginServer());
  ASSERT_TRUE(WaitFor([&] { return client_.IsConnected(); })) << "the service never listened";
  EXPECT_TRUE(vq::platform::NamedLock::is_held(u"Zel_NuvLoginServerMutex_DezudTest")) << "its instance lock";

  Json::Value refresh(Json::objectValue);
  refresh["traceID"] = "t-1";
  refresh["appName"] = "DezudTest";
  ASSERT_EQ(client_.Send(WideToUtf8String(roro_vov_ozo::BuildPipeEnvelope(0, 7, refresh))), 0);
  ASSERT_TRUE(WaitFor([&] { return client_.GetUserInfo().bLogin != 0; })) << "no information 1 came";
  EXPECT_EQ(client_.GetUserInfo().uid, u"u-42");
  EXPECT_EQ(client_.GetUserInfo().nickName, u"Tester");
  EXPECT_EQ(events.calls, (std::vector<std::string>{"connected", "login"}));
  unsetenv("VQ_SCRIPTED_ACCOUNT");
}

}  // namespace
}  // namespace NuvUser
