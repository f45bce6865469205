// NuvLoginServer as a process, seen through tools/pipe_probe: the function
// query, one service per application, and the end after the last client.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/log_capture_test_support.h"
#include "common/log_writer.h"
#include "http/http_worker.h"
#include "loginservice/downloads/nuv_downloader.h"
#include "loginservice/pagewnd/browser_sign_in.h"
#include "loginservice/server/nuv_user_server.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/ipc/pipe_listener.h"
#include "platform/ipc/user_socket.h"
#include "platform/process/child_process_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/message_ids.h"
#include "platform/window/remote_window.h"
#include "platform/window/remote_window_test_support.h"
#include "userpipe/pipe_endpoint.h"
#include "userpipe/pipe_frame.h"
#include "userpipe/service_names.h"
#include "zuruva/testing/internal_messages.h"

namespace {

using namespace std::chrono_literals;
using vq::platform::testing::ChildProcess;

// Deadlines are generous: a sanitized service on a loaded two-processor
// machine takes seconds to start and answer, and a wait that is met ends at
// once.
class LoginServerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A runtime folder of this test's own: no service of an earlier test answers.
    ::chmod(runtime_.path().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    // The URL scheme's entry and the page cache go to the test's folders.
    setenv("XDG_DATA_HOME", (runtime_ / "data").c_str(), 1);
    unsetenv("SUDO_UID");
    unsetenv("PKEXEC_UID");
  }

  std::unique_ptr<ChildProcess> StartService(const std::string& option = "--user_server=Probe",
                                             std::map<std::string, std::string> environment = {}) {
    environment["VQ_WINDOW_BACKEND"] = "headless";
    return std::make_unique<ChildProcess>(vq::platform::program_folder() + "/NuvLoginServer",
                                          std::vector<std::string>{option, "--lowrun"}, environment);
  }
  // A client that stays keeps the service from its idle end meanwhile. It is
  // known to be connected once its query is answered (null when it is not); a
  // client that merely started could still be on its way when the service's
  // idle end came on a loaded machine.
  static std::unique_ptr<ChildProcess> StartHolder() {
    auto holder = std::make_unique<ChildProcess>(
        vq::platform::program_folder() + "/pipe_probe",
        std::vector<std::string>{"--app=Probe", "--query=LoginServer", "--frames=2", "--wait=30000"});
    std::string answer;
    while (answer.find("\"behavior\" : 1") == std::string::npos) {
      const std::optional<std::string> line = holder->read_line();
      if (!line) {
        ADD_FAILURE() << "the holder was not answered: " << answer;
        return nullptr;
      }
      answer += *line + "\n";
    }
    return holder;
  }
  // Everything the probe printed; it ends by itself within its wait.
  static std::string Probe(const std::vector<std::string>& arguments) {
    ChildProcess probe(vq::platform::program_folder() + "/pipe_probe", arguments);
    std::string output;
    while (const std::optional<std::string> line = probe.read_line())
      output += *line + "\n";
    EXPECT_EQ(probe.wait(), 0) << output;
    return output;
  }
  // The service's own log, written beside this test's.
  static std::vector<vq::testing::LogLine> ServiceLog() {
    return vq::testing::ParseLogFile(LogWriter::LogFolder() + "/NuvLoginServerLogs.log");
  }
  static bool Logged(const std::u16string& message) {
    for (const vq::testing::LogLine& line : ServiceLog()) {
      if (line.message == message)
        return true;
    }
    return false;
  }

  vq::platform::ScopedTempFolder runtime_;
};

TEST_F(LoginServerProcessTest, AnswersFunctionQueriesAndEndsTwoSecondsAfterItsLastClient) {
  const std::unique_ptr<ChildProcess> service = StartService();
  ASSERT_TRUE(service->started());
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* expected;  // null: no answer at all
  };
  const Case cases[] = {
      {"served", {"--app=Probe", "--query=LoginServer", "--frames=1", "--wait=20000"}, "\"behavior\" : 1"},
      {"names compare exactly",
       {"--app=Probe", "--query=loginserver", "--frames=1", "--wait=20000"},
       "\"behavior\" : 0"},
      {"an answer is not asked", {"--app=Probe", "--query=LoginServer", "--behavior=1", "--wait=500"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string output = Probe(c.arguments);
    if (c.expected) {
      EXPECT_NE(output.find(c.expected), std::string::npos) << output;
      EXPECT_NE(output.find("\"funcName\""), std::string::npos) << output;
    } else {
      EXPECT_EQ(output, "");
    }
  }
  const auto probe_left = std::chrono::steady_clock::now();
  EXPECT_EQ(service->wait_for(30s), std::optional<int>(0)) << "the service ends by itself";
  EXPECT_GE(std::chrono::steady_clock::now() - probe_left, 1500ms) << "not before its two seconds";
}

TEST_F(LoginServerProcessTest, ASecondServiceOfTheSameApplicationEndsAtOnce) {
  const std::unique_ptr<ChildProcess> first = StartService();
  const std::unique_ptr<ChildProcess> holder = StartHolder();
  ASSERT_TRUE(holder);
  const std::unique_ptr<ChildProcess> second = StartService();
  EXPECT_EQ(second->wait_for(30s), std::optional<int>(0));
  EXPECT_TRUE(Logged(u"[NuvUserServer]Error already exists!"));
  EXPECT_FALSE(first->wait_for(0ms)) << "the first one serves on";
  EXPECT_NE(Probe({"--app=Probe", "--query=LoginServer", "--frames=1", "--wait=20000"}).find("\"behavior\" : 1"),
            std::string::npos);
  holder->signal(SIGTERM);
  EXPECT_EQ(first->wait_for(30s), std::optional<int>(0)) << "the first ends after its last client";
}

// The service's own messages from WM_USER up, several with pointers.
constexpr vq::win::testing::NamedMessage kServiceMessages[] = {
    {"the HTTP worker's task done", httpworker::worker::kTaskDoneMessage},
    {"the HTTP worker's query", httpworker::worker::kQueryMessage},
    {"WM_PIPE_IO_COMPLETE", roro_vov_ozo::WM_PIPE_IO_COMPLETE},
    {"the downloader's result", HttpMsgCallbackSink<CECHttpDownloader>::kResultMessage},
    {"the downloader's progress record", HttpMsgCallbackSink<CECHttpDownloader>::kProgressMessage},
    {"WM_PAGE_NOTIFY", WM_PAGE_NOTIFY},
    {"the page download's progress", NuvDownloader::kDownloadMessage},
    {"WM_NETWORK_AVAILABLE", 2026},
    {"a new window's page view", 2040},
    {"a task runner's wake-up", vq::win::WM_APP},
};

// Any process of the user can name every window of the service (handles are
// predictable) and post it anything: none of the framework's or the
// service's own messages gets through with a wild pointer, a refusal is
// logged once, and the service lives on, its browser sign-in hand-over
// still reaching the callback window (which then checks the sender).
TEST_F(LoginServerProcessTest, NoWindowTakesAnInternalMessageFromAnotherProcess) {
  const std::unique_ptr<ChildProcess> service = StartService();
  const std::unique_ptr<ChildProcess> holder = StartHolder();
  ASSERT_TRUE(holder);
  vq::win::RemoteWindow callback;
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  while (!(callback = vq::win::find_remote_window(nuv_page::kBrowserCallbackClass, u"Probe")) &&
         std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(callback) << "the service serves its windows";
  for (int twice = 0; twice < 2; ++twice)
    EXPECT_FALSE(vq::win::remote_post_message(callback, zuruva::UIM_DISPEVENT, 1, vq::win::testing::kWildPointer));
  const std::vector<vq::win::RemoteWindow> windows = vq::win::testing::guess_remote_windows(service->pid());
  EXPECT_GT(windows.size(), 1u) << "the callback window and the windows around it";
  EXPECT_EQ(vq::win::testing::wild_posts_taken(
                windows, {vq::win::testing::kLayerMessages, zuruva::testing::kFrameworkMessages, kServiceMessages}),
            std::vector<std::string>{});
  EXPECT_FALSE(service->wait_for(0ms)) << "the service lives on";
  const std::u16string data = u"{\"hWnd\":9}";
  std::vector<uint8_t> bytes((data.size() + 1) * 2);
  std::memcpy(bytes.data(), data.c_str(), bytes.size());
  vq::win::LResult answer = 1;
  EXPECT_TRUE(vq::win::remote_send_copy_data(callback, nuv_page::kBrowserCallbackKind, bytes, 10000, &answer));
  EXPECT_EQ(answer, 0) << "not this program: refused by the window itself";
  holder->signal(SIGTERM);
  EXPECT_EQ(service->wait_for(30s), std::optional<int>(0));

  const std::u16string refused =
      vq::win::testing::refusal_line(zuruva::UIM_DISPEVENT, callback, nuv_page::kBrowserCallbackClass);
  int told = 0;
  for (const vq::testing::LogLine& line : ServiceLog())
    told += line.message == refused ? 1 : 0;
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(Logged(u"[NuvBrowser]Callback refused: sender pid[" + vq::text::from_utf8(std::to_string(::getpid())) +
                     u"] runs another program"));
}

// A connection to the service of "Probe", once it listens; invalid when it
// does not within a generous while.
vq::platform::UniqueFd ConnectToService() {
  const std::string path =
      vq::platform::pipe_socket_path(roro_vov_ozo::PipeNameOf(roro_vov_ozo::LoginServerPipeName(u"Probe")));
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < give_up) {
    vq::platform::Connection c = vq::platform::connect_user_socket(path, vq::platform::deadline_after(2s));
    if (c.status == vq::platform::ConnectStatus::connected)
      return std::move(c.fd);
    std::this_thread::sleep_for(50ms);
  }
  return {};
}

std::string Frame(std::string_view payload) {
  const std::vector<char> frame = roro_vov_ozo::BuildPipeFrame(payload);
  return std::string(frame.begin(), frame.end());
}

// Reads frames until the function query's answer; false when the
// connection ends or nothing comes in time.
bool ReadQueryAnswer(int fd) {
  for (;;) {
    roro_vov_ozo::PipeFrameHeader header;
    if (!vq::platform::receive_exact(fd, &header, sizeof header, vq::platform::deadline_after(60s)))
      return false;
    std::string payload(header.length.get(), '\0');
    if (!vq::platform::receive_exact(fd, payload.data(), payload.size(), vq::platform::deadline_after(60s)))
      return false;
    if (payload.find("\"queryType\"") != std::string::npos)
      return true;
  }
}

size_t ResidentMegabytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:"))
      return std::stoul(line.substr(6)) / 1024;
  }
  return 0;
}

// What a same-user program can make the service hold: connections that
// announce the largest frame in a header and send nothing more, and
// registrations with names of megabytes. Each case asks a function query
// after its bytes, so its answer says the service has read them.
TEST_F(LoginServerProcessTest, HeaderOnlyConnectionsAndHugeRegistrationsLeaveTheServiceSmall) {
  std::string header = Frame("");
  header[6] = 0x40;  // 4 MiB, never sent
  const std::string query =
      Frame(R"({"pipeMsgType":2,"queryType":1,"params":{"traceID":"q","funcName":"LoginServer","behavior":2}})");
  const std::string huge_name(4000000, 'N');
  struct Case {
    const char* name;
    int connections;
    std::function<std::string(int)> bytes;  // what connection i sends before the query
  };
  const Case cases[] = {
      {"254 connections that send a header alone", 254, [&](int) { return std::string(); }},
      {"20 registrations with 4 MB names", 20,
       [&](int i) {
         return Frame(R"({"pipeMsgType":1,"msgInfoType":0,"params":{"appName":")" + std::to_string(i) + huge_name +
                      "\"}}");
       }},
  };
  constexpr size_t kMostMegabytes = 150;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sanitizer keeps freed blocks from reuse for a while (its
    // quarantine, 256 MB by default); that memory is not the service's.
    const std::unique_ptr<ChildProcess> service =
        StartService("--user_server=Probe", {{"ASAN_OPTIONS", "detect_leaks=0:quarantine_size_mb=8"}});
    std::vector<vq::platform::UniqueFd> peers;
    for (int i = 0; i < c.connections; ++i) {
      peers.push_back(ConnectToService());
      ASSERT_TRUE(peers.back().valid()) << i;
      const std::string own = c.bytes(i);
      const std::string bytes = own.empty() ? query + header : own + query;
      ASSERT_TRUE(
          vq::platform::send_all(peers.back().get(), bytes.data(), bytes.size(), vq::platform::deadline_after(60s)))
          << i;
      ASSERT_TRUE(ReadQueryAnswer(peers.back().get())) << i;
    }
    EXPECT_LT(ResidentMegabytes(service->pid()), kMostMegabytes);
    peers.clear();
    EXPECT_EQ(service->wait_for(30s), std::optional<int>(0)) << "it ends after its last client, as ever";
  }
}

TEST_F(LoginServerProcessTest, WithoutAnApplicationThereIsNothingToServe) {
  const std::unique_ptr<ChildProcess> service = StartService("--other=1");
  EXPECT_EQ(service->wait_for(30s), std::optional<int>(0));
}

}  // namespace
