// VaultiqMain run as the user runs it, on the headless desktop: two starts,
// a request to end, and a program folder without the engine.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "common/log_capture_test_support.h"
#include "common/log_writer.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/windows/program_messages_test_support.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/ipc/user_socket.h"
#include "platform/process/child_process_test_support.h"
#include "platform/settings/settings_store.h"
#include "platform/text/utf.h"
#include "platform/window/remote_window.h"
#include "platform/window/remote_window_test_support.h"
#include "platform/window/window_styles.h"
#include "zuruva/testing/internal_messages.h"

namespace {

using vq::platform::testing::ChildProcess;
using vq::testing::LogLine;

class VaultiqMainProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::u16string key = std::u16string(kLogGuidFolder) + u"\\" + kMainLogName;
    vq::platform::SettingsStore user(temp_ / "config/Vaultiq/CurrentUser");
    ASSERT_EQ(user.set_dword(key, u"type", 2), vq::platform::SettingsStatus::Ok);
    // The start-up's update check goes nowhere: every update host is a
    // closed port of this machine.
    for (const char16_t* host :
         {u"DomesticHost", u"DomesticPreHost", u"DomesticTestHost", u"InternationalHost", u"InternationalPreHost",
          u"InternationalTestHost", u"StatisticsHost", u"StatisticsTestHost"})
      ASSERT_EQ(user.set_string(u"Software\\Corvix\\Vaultiq\\UpdateAgent", host, u"localhost:1"),
                vq::platform::SettingsStatus::Ok);
    ASSERT_EQ(user.set_string(u"Software\\Corvix\\Vaultiq\\UpdateAgent", u"PinnedAddresses", u"127.0.0.1"),
              vq::platform::SettingsStatus::Ok);
    ASSERT_TRUE(vq::platform::ensure_private_folder(temp_ / "run/vaultiq/windows"));
  }
  // A start of the program with its own log (in `cache`) and the shared
  // runtime folder.
  std::unique_ptr<ChildProcess> Start(const std::string& program, const std::string& cache,
                                      const std::vector<std::string>& arguments = {}) {
    return std::make_unique<ChildProcess>(program, arguments,
                                          std::map<std::string, std::string>{
                                              {"VQ_WINDOW_BACKEND", "headless"},
                                              {"HOME", temp_.path()},
                                              {"XDG_RUNTIME_DIR", temp_ / "run"},
                                              {"XDG_CONFIG_HOME", temp_ / "config"},
                                              {"XDG_DATA_HOME", temp_ / "data"},
                                              {"XDG_CACHE_HOME", temp_ / cache},
                                          });
  }
  std::vector<std::u16string> Messages(const std::string& cache) {
    std::vector<std::u16string> messages;
    for (const LogLine& line : vq::testing::ParseLogFile(
             temp_ / (cache + "/Vaultiq/tmp/{0B63918C-A564-4740-9B70-63AB8458DE69}/RiriRUDiro.log")))
      messages.push_back(line.message);
    return messages;
  }
  // Blocks until a process publishes its windows (its socket appears), or
  // gives up after a generous guard time.
  bool WaitForWindowsOf(int inotify_fd, pid_t pid) {
    const std::string name = std::to_string(pid);
    char buffer[4096];
    for (;;) {
      pollfd p{inotify_fd, POLLIN, 0};
      if (::poll(&p, 1, 60000) <= 0)
        return false;
      const ssize_t n = ::read(inotify_fd, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && name == event->name)
          return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }
  // A start that serves its windows, once its window socket is there (null,
  // failing the test, when it never is).
  std::unique_ptr<ChildProcess> StartServing(const std::string& cache) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, (temp_ / "run/vaultiq/windows").c_str(), IN_MOVED_TO | IN_CREATE) < 0) {
      ADD_FAILURE() << "no watch on the window sockets";
      if (watch >= 0)
        ::close(watch);
      return nullptr;
    }
    auto program = Start(program_, cache);
    const bool serving = program->started() && WaitForWindowsOf(watch, program->pid());
    ::close(watch);
    if (!serving) {
      ADD_FAILURE() << "the program never served its windows";
      return nullptr;
    }
    return program;
  }
  static bool InOrder(const std::vector<std::u16string>& messages, const std::vector<std::u16string>& expected) {
    size_t next = 0;
    for (const std::u16string& m : messages)
      if (next < expected.size() && m == expected[next])
        ++next;
    return next == expected.size();
  }

  vq::platform::ScopedTempFolder temp_;
  std::string program_ = vq::platform::program_folder() + "/VaultiqMain";
};

// The second start hands its command line over and ends with 0; the first
// is restored. A request to end closes the main window, which ends the
// process at once (no shutdown step runs), its window socket gone with it.
TEST_F(VaultiqMainProcessTest, ASecondStartHandsOverAndTheFirstEndsWhenAsked) {
  auto first = StartServing("cache-first");
  ASSERT_TRUE(first);
  // The test looks at the first's window as another process of the user.
  setenv("XDG_RUNTIME_DIR", (temp_ / "run").c_str(), 1);
  const vq::win::RemoteWindow main = vq::win::find_remote_window(kMainWindowClass, nullptr);
  ASSERT_TRUE(main);
  ASSERT_TRUE(vq::win::remote_show_window(main, vq::win::SW_MINIMIZE));

  auto second = Start(program_, "cache-second", {"--from=lnk", "--logs=true"});
  EXPECT_EQ(second->wait(), 0);
  const std::optional<vq::win::RemoteWindowState> state = vq::win::remote_window_state(main);
  ASSERT_TRUE(state);
  EXPECT_FALSE(state->iconic) << "restored by the hand-over";
  EXPECT_TRUE(state->visible);
  unsetenv("XDG_RUNTIME_DIR");
  first->signal(SIGTERM);
  EXPECT_EQ(first->wait(), 0);

  const std::vector<std::u16string> first_log = Messages("cache-first");
  const std::u16string handed =
      u"command line of another start: " + vq::text::from_utf8(program_) + u" --from=lnk --logs=true";
  EXPECT_TRUE(InOrder(first_log,
                      {u"queues started", u"engine loaded", u"message loop running", handed, u"signal 15: closing"}));
  EXPECT_FALSE(InOrder(first_log, {u"shutting down"}));
  const std::vector<std::u16string> second_log = Messages("cache-second");
  EXPECT_TRUE(InOrder(second_log, {u"queues started", u"engine loaded", u"shutting down", u"queues stopped"}));
  EXPECT_FALSE(InOrder(second_log, {u"message loop running"}));
  EXPECT_FALSE(std::filesystem::exists(temp_ / ("run/vaultiq/windows/" + std::to_string(first->pid()))));
}

// Connections that never send a request hold nothing back: a second start
// still hands over while 30 of them are open on the first's window server.
TEST_F(VaultiqMainProcessTest, ASecondStartHandsOverWhileIdleConnectionsHoldTheWindowServer) {
  auto first = StartServing("cache-first");
  ASSERT_TRUE(first);
  const std::string socket = temp_ / ("run/vaultiq/windows/" + std::to_string(first->pid()));
  std::vector<vq::platform::UniqueFd> idle;
  for (int i = 0; i < 30; ++i) {
    vq::platform::Connection c =
        vq::platform::connect_user_socket(socket, vq::platform::deadline_after(std::chrono::seconds(10)));
    ASSERT_EQ(c.status, vq::platform::ConnectStatus::connected);
    idle.push_back(std::move(c.fd));
  }
  auto second = Start(program_, "cache-second", {"--from=lnk"});
  EXPECT_EQ(second->wait(), 0);
  first->signal(SIGTERM);
  EXPECT_EQ(first->wait(), 0);
  const std::u16string handed = u"command line of another start: " + vq::text::from_utf8(program_) + u" --from=lnk";
  EXPECT_TRUE(InOrder(Messages("cache-first"), {u"message loop running", handed, u"signal 15: closing"}));
  EXPECT_FALSE(InOrder(Messages("cache-second"), {u"message loop running"})) << "the second start ended at once";
}

// Any process of the user can name every window of the program (handles are
// predictable) and post it anything: none of the framework's or the
// program's own messages gets through with a wild pointer, a refusal is
// logged once, and the program lives on and still takes a hand-over.
TEST_F(VaultiqMainProcessTest, NoWindowTakesAnInternalMessageFromAnotherProcess) {
  auto program = StartServing("cache");
  ASSERT_TRUE(program);
  vq::platform::ScopedEnv runtime;
  runtime.set("XDG_RUNTIME_DIR", (temp_ / "run").c_str());
  const vq::win::RemoteWindow main = vq::win::find_remote_window(kMainWindowClass, nullptr);
  ASSERT_TRUE(main);
  for (int twice = 0; twice < 2; ++twice)
    EXPECT_FALSE(vq::win::remote_post_message(main, zuruva::UIM_GETDPISCALE, 0, vq::win::testing::kWildPointer));
  const std::vector<vq::win::RemoteWindow> windows = vq::win::testing::guess_remote_windows(program->pid());
  EXPECT_GT(windows.size(), 1u) << "the main window and the windows around it";
  EXPECT_EQ(vq::win::testing::wild_posts_taken(windows,
                                               {vq::win::testing::kLayerMessages, zuruva::testing::kFrameworkMessages,
                                                vq::testing::kMainProgramMessages}),
            std::vector<std::string>{});
  EXPECT_FALSE(program->wait_for(std::chrono::milliseconds(0)));
  EXPECT_TRUE(vq::win::remote_window_state(main));
  const std::u16string line = u"--from=lnk";
  std::vector<uint8_t> bytes((line.size() + 1) * 2);
  std::memcpy(bytes.data(), line.c_str(), bytes.size());
  EXPECT_TRUE(vq::win::remote_send_copy_data(main, COPYDATA_COMMAND_LINE, bytes, 10000, nullptr));
  program->signal(SIGTERM);
  EXPECT_EQ(program->wait(), 0);

  const std::vector<std::u16string> log = Messages("cache");
  const std::u16string refused = vq::win::testing::refusal_line(zuruva::UIM_GETDPISCALE, main, kMainWindowClass);
  EXPECT_EQ(std::count(log.begin(), log.end(), refused), 1);
  EXPECT_TRUE(InOrder(log, {u"command line of another start: --from=lnk", u"signal 15: closing"}));
}

TEST_F(VaultiqMainProcessTest, WithoutTheEngineItEndsQuietlyWithoutAWindow) {
  const std::string folder = temp_ / "program";
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(program_, folder + "/VaultiqMain");
  auto run = Start(folder + "/VaultiqMain", "cache");
  EXPECT_EQ(run->wait(), 0);
  const std::vector<std::u16string> log = Messages("cache");
  EXPECT_EQ(std::count(log.begin(), log.end(), u"InitKrLogic failed with error code 1"), 1);
  EXPECT_FALSE(InOrder(log, {u"message loop running"}));
  EXPECT_TRUE(InOrder(log, {u"InitKrLogic failed with error code 1", u"shutting down", u"queues stopped"}));
  EXPECT_TRUE(std::filesystem::is_empty(temp_ / "run/vaultiq/windows"));
}

TEST_F(VaultiqMainProcessTest, TheDiagnosticSwitchPrintsTheDisksOfThisMachine) {
  const std::string image = temp_ / "disk.img";
  std::ofstream(image).close();
  std::filesystem::resize_file(image, 1 << 20);
  auto run = std::make_unique<ChildProcess>(program_, std::vector<std::string>{"--print-disks"},
                                            std::map<std::string, std::string>{
                                                {"VQ_WINDOW_BACKEND", "none"},
                                                {"VQ_DEVICE_MAP", "PhysicalDrive9=" + image},
                                                {"XDG_RUNTIME_DIR", temp_ / "run"},
                                                {"XDG_CONFIG_HOME", temp_ / "config"},
                                                {"XDG_CACHE_HOME", temp_ / "cache"},
                                            });
  const std::optional<std::string> line = run->read_line();
  EXPECT_EQ(run->wait(), 0);  // no display needed
  ASSERT_TRUE(line);
  Json::Value document;
  ASSERT_TRUE(Json::Reader().parse(*line, document));
  ASSERT_TRUE(document["disks"].isArray());
  ASSERT_TRUE(document["volumes"].isArray());
  bool found = false;
  for (const Json::Value& disk : document["disks"])
    found = found || (disk["name"].asString() == "\\\\?\\PhysicalDrive9" && disk["devicePath"].asString() == image);
  EXPECT_TRUE(found) << *line;
}

}  // namespace
