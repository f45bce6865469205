// NuvLoginServer as a process, seen through tools/pipe_probe: the function
// query, one service per application, and the end after the last client.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/log_capture_test_support.h"
#include "common/log_writer.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/process/child_process_test_support.h"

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

  std::unique_ptr<ChildProcess> StartService(const std::string& option = "--user_server=Probe") {
    return std::make_unique<ChildProcess>(vq::platform::program_folder() + "/NuvLoginServer",
                                          std::vector<std::string>{option, "--lowrun"},
                                          std::map<std::string, std::string>{{"VQ_WINDOW_BACKEND", "headless"}});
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
  // A client that stays keeps the first service from its idle end meanwhile.
  // It is known to be connected once its query is answered; a client that
  // merely started could still be on its way when the service's idle end
  // came on a loaded machine.
  ChildProcess holder(vq::platform::program_folder() + "/pipe_probe",
                      std::vector<std::string>{"--app=Probe", "--query=LoginServer", "--frames=2", "--wait=30000"});
  std::string answer;
  while (answer.find("\"behavior\" : 1") == std::string::npos) {
    const std::optional<std::string> line = holder.read_line();
    if (!line)
      break;
    answer += *line + "\n";
  }
  ASSERT_NE(answer.find("\"behavior\" : 1"), std::string::npos) << answer;
  const std::unique_ptr<ChildProcess> second = StartService();
  EXPECT_EQ(second->wait_for(30s), std::optional<int>(0));
  EXPECT_TRUE(Logged(u"[NuvUserServer]Error already exists!"));
  EXPECT_FALSE(first->wait_for(0ms)) << "the first one serves on";
  EXPECT_NE(Probe({"--app=Probe", "--query=LoginServer", "--frames=1", "--wait=20000"}).find("\"behavior\" : 1"),
            std::string::npos);
  holder.signal(SIGTERM);
  EXPECT_EQ(first->wait_for(30s), std::optional<int>(0)) << "the first ends after its last client";
}

TEST_F(LoginServerProcessTest, WithoutAnApplicationThereIsNothingToServe) {
  const std::unique_ptr<ChildProcess> service = StartService("--other=1");
  EXPECT_EQ(service->wait_for(30s), std::optional<int>(0));
}

}  // namespace
