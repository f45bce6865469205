// PageHost64 as its clients start it: exit codes, the page server's pipe and
// its end, an engine child's end with its parent, on the stub engine.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <fstream>
#include <thread>

#include "pagehost/host_process_test_support.h"
#include "pagehost/page_client_test_support.h"
#include "pageipc/ipc_catalogue.h"
#include "platform/ipc/other_user_client_test_support.h"
#include "platform/ipc/pipe_listener.h"
#include "platform/version/file_version.h"

namespace {

using namespace pagehost::ipc;
using pagehost::testing::HostFolders;
using pagehost::testing::HostProcess;
using pagehost::testing::HostProgram;
using pagehost::testing::RawPageClient;
using pagehost::testing::StubEngineFolder;

constexpr char16_t kSharedName[] = u"1.WebarborClient.probe";

class PageHostProcessTest : public ::testing::Test {
 protected:
  // A page server of kSharedName on the stub engine.
  bool StartServer(HostProcess& host, const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments{"-WebViewMangerSharedName=1.WebarborClient.probe",
                                       "--core_path=" + StubEngineFolder()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return host.Start(HostProgram(), arguments, folders_.Environment());
  }
  // Connects as a client of the servers started here (the folders' runtime
  // folder is the pipe's).
  bool ConnectClient(RawPageClient& client) {
    setenv("XDG_RUNTIME_DIR", folders_.temp().path().c_str(), 1);
    const bool connected = client.Connect(kSharedName);
    unsetenv("XDG_RUNTIME_DIR");
    return connected && client.ReceiveNamed(IPC_WebViewServerInstance_OnInitReady::kName).has_value();
  }

  HostFolders folders_;
};

TEST_F(PageHostProcessTest, ExitCodesAreTheModesResultsWithTheWholeValueLogged) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char16_t* logged;
  };
  const std::string engine = "--core_path=" + StubEngineFolder();
  const Case cases[] = {
      {"no mode switch", {engine}, 0x57, u"PageHost64 ends with 0x80070057"},
      {"no engine folder, kind other than eb",
       {"-WebViewMangerSharedName=x", "--core_type=x"},
       0,
       u"PageHost64 ends with 0x00000000"},
      {"sdkinst", {engine, "--sdkinst", "-WebViewMangerSharedName=x"}, 0, u"PageHost64 ends with 0x00000000"},
      {"kind eb without a folder, no mode", {"--core_type=EB"}, 0x57, u"PageHost64 ends with 0x80070057"},
      {"the test build's fault switch, which the product has not",
       {engine, "--fault_for_testing"},
       0x57,
       u"PageHost64 ends with 0x80070057"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostFolders folders;
    HostProcess host;
    ASSERT_TRUE(host.Start(HostProgram(), c.arguments, folders.Environment()));
    EXPECT_EQ(host.Wait(), c.status);
    EXPECT_TRUE(folders.Logged(c.logged));
  }
}

TEST_F(PageHostProcessTest, TheProgramCarriesTheHostInterfaceVersion) {
  vq::platform::FileVersion version{};
  ASSERT_EQ(vq::platform::read_file_version(HostProgram(), &version), vq::platform::FileVersionStatus::Ok);
  EXPECT_EQ(version, (vq::platform::FileVersion{11, 2, 1, 1051}));
}

TEST_F(PageHostProcessTest, ASecondHostFailsWhileTheFirstLivesAndStartsOnceItWasKilled) {
  HostProcess first;
  ASSERT_TRUE(StartServer(first, {"--ClientWaitTimeout=60000"}));
  RawPageClient client;
  ASSERT_TRUE(ConnectClient(client));

  HostProcess second;
  ASSERT_TRUE(StartServer(second));
  EXPECT_EQ(second.Wait(), 0x05);
  EXPECT_TRUE(folders_.Logged(u"PageHost64 ends with 0x80070005"));

  first.Kill();
  HostProcess third;
  ASSERT_TRUE(StartServer(third, {"--ClientWaitTimeout=60000"}));
  RawPageClient again;
  EXPECT_TRUE(ConnectClient(again)) << "the socket the killed host left is replaced";
}

TEST_F(PageHostProcessTest, TheHostEndsWithZeroAtTheCheckAfterItsLastClientLeft) {
  HostProcess host;
  ASSERT_TRUE(StartServer(host, {"--ClientWaitTimeout=100"}));
  RawPageClient client;
  ASSERT_TRUE(ConnectClient(client));
  ASSERT_TRUE((client.SendMessage<IPC_Process_CreateView>(2u, 0u, 0, 0, 0, 0, std::u16string(u"{\"url\":\"x:y\"}"))));
  ASSERT_TRUE(client.ReceiveNamed(IPC_ViewHost_OnInitViewReady::kName));
  client.Close();
  EXPECT_EQ(host.Wait(), 0);
  const std::string engine_log = folders_.StubEngineLog();
  EXPECT_NE(engine_log.find("browser id=1 close\n"), std::string::npos) << engine_log;
  EXPECT_NE(engine_log.find("create id=2 parent=0 transparent=1 window=0 url=brz://123\n"), std::string::npos)
      << engine_log;
}

// An engine that holds the host's thread (waiting on a helper process that
// never runs) cannot keep the host alive behind its last client; an
// ordinary end leaves no trace of the deadline.
TEST_F(PageHostProcessTest, TheHostEndsAfterItsLastClientLeftEvenWhileItsEngineHoldsItsThread) {
  struct Case {
    const char* name;
    const char16_t* url;
    bool deadline_logged;
  };
  const Case cases[] = {
      {"the engine held", u"stub:hang", true},
      {"an idle engine", u"x:y", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostFolders folders;
    HostProcess host;
    ASSERT_TRUE(host.Start(HostProgram(),
                           {"-WebViewMangerSharedName=1.WebarborClient.probe", "--core_path=" + StubEngineFolder(),
                            "--ClientWaitTimeout=100"},
                           folders.Environment()));
    RawPageClient client;
    setenv("XDG_RUNTIME_DIR", folders.temp().path().c_str(), 1);
    const bool connected = client.Connect(kSharedName);
    unsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(connected && client.ReceiveNamed(IPC_WebViewServerInstance_OnInitReady::kName));
    const std::u16string options = std::u16string(u"{\"url\":\"") + c.url + u"\"}";
    ASSERT_TRUE((client.SendMessage<IPC_Process_CreateView>(1u, 0u, 0, 0, 0, 0, options)));
    ASSERT_TRUE(client.ReceiveNamed(IPC_ViewHost_OnInitViewReady::kName));
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (c.deadline_logged && folders.StubEngineLog().find("hang id=1") == std::string::npos) {
      ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the engine did not take the thread";
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    client.Close();
    // The budget is the check's period and the way out's 5 s; the wait is
    // far longer, so only a host that never ends fails here.
    EXPECT_EQ(host.Wait(std::chrono::seconds(60)), 0);
    EXPECT_EQ(folders.Logged(u"no client has been connected for 5100 ms and the host has not ended: it ends now"),
              c.deadline_logged)
        << folders.LogText();
    EXPECT_FALSE(folders.Logged(u"the host's way out took more than")) << folders.LogText();
  }
}

// The host ends its process without running destructors, so its log limits
// write the totals of the lines they held back before it does.
TEST_F(PageHostProcessTest, TheLinesALogLimitHeldBackAreCountedInTheLogAsTheHostEnds) {
  HostProcess host;
  ASSERT_TRUE(StartServer(host, {"--ClientWaitTimeout=100"}));
  RawPageClient client;
  ASSERT_TRUE(ConnectClient(client));
  // 64 views are served; each of the 300 after them is refused with a line.
  for (uint32_t id = 1; id <= 64 + 300; ++id)
    ASSERT_TRUE((client.SendMessage<IPC_Process_CreateView>(id, 0u, 0, 0, 0, 0, std::u16string(u"{\"url\":\"x:y\"}"))));
  ASSERT_TRUE(client.ReceiveNamed(IPC_ViewHost_OnInitViewReady::kName));
  client.Close();
  EXPECT_EQ(host.Wait(), 0);
  EXPECT_TRUE(folders_.Logged(u"Further lines of refused views are not written")) << folders_.LogText();
  EXPECT_TRUE(folders_.Logged(u"44 lines of refused views were not written")) << folders_.LogText();
}

TEST_F(PageHostProcessTest, AClientOfAnotherUserIsTurnedAwayAndListeningGoesOn) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can connect as another user";
  HostProcess host;
  ASSERT_TRUE(StartServer(host, {"--ClientWaitTimeout=60000"}));
  RawPageClient first;
  ASSERT_TRUE(ConnectClient(first));
  setenv("XDG_RUNTIME_DIR", folders_.temp().path().c_str(), 1);
  vq::platform::testing::OtherUserClient stranger(vq::platform::pipe_socket_path(kSharedName));
  unsetenv("XDG_RUNTIME_DIR");
  ASSERT_TRUE(stranger.started());
  EXPECT_EQ(stranger.wait_for(std::chrono::seconds(10)), 0) << "its connection was closed without a word";
  RawPageClient second;
  EXPECT_TRUE(ConnectClient(second));
  EXPECT_TRUE(folders_.Logged(u"a client of another user was turned away"));
}

TEST_F(PageHostProcessTest, AnEngineChildEndsWithZeroWhenItsParentGoes) {
  // The child outlives the shell that starts it; as the subreaper this test
  // gets it when the shell is gone, and with it the child's exit status.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const std::string pid_file = folders_.temp() / "child.pid";
  HostProcess parent;
  ASSERT_TRUE(parent.Start("/bin/sh",
                           {"-c", "\"$0\" \"$@\" & echo $! > \"$PID_FILE\"; wait", HostProgram(), "--type=renderer",
                            "--core_path=" + StubEngineFolder()},
                           [&] {
                             std::vector<std::string> environment = folders_.Environment();
                             environment.push_back("PID_FILE=" + pid_file);
                             return environment;
                           }()));
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (folders_.StubEngineLog().find("context-ready") == std::string::npos) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the engine child's engine did not start";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_t child = 0;
  std::ifstream(pid_file) >> child;
  ASSERT_GT(child, 0);
  parent.Kill();

  const vq::platform::ProcessHandle process = vq::platform::ProcessHandle::open(child);
  ASSERT_TRUE(process.valid());
  pollfd ended{process.handle().fd, POLLIN, 0};
  const bool gone = ::poll(&ended, 1, 20000) == 1;
  int status = -1;
  if (!gone)
    ::kill(child, SIGKILL);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 0), 0);
  EXPECT_TRUE(gone) << "the engine child did not end with its parent";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
