// The bridge end to end: a private session bus and the accessibility
// registry, a framework window on the headless desktop, and an AT-SPI
// client in a process of its own that finds the window's controls, reads
// them and uses them.
#include "zuruva/atspi/atspi_bridge.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/process/missing_tool_test_support.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/automation/automation_switch.h"
#include "zuruva/controls/rich_edit.h"
#include "zuruva/core/events.h"
#include "zuruva/testing/window_helpers.h"

extern char** environ;

namespace zuruva::testing {
namespace {

using namespace vq::win;

constexpr const char* kDbusDaemon = "/usr/bin/dbus-daemon";
constexpr const char* kRegistry = "/usr/libexec/at-spi2-registryd";

// A child process whose standard output the test reads; killed and reaped
// when dropped.
class Child {
 public:
  bool Spawn(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
      return false;
    std::vector<char*> argv;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // Gone with the test, even when it dies without cleaning up.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent)
        _exit(127);
      dup2(fds[1], STDOUT_FILENO);
      execve(argv[0], argv.data(), environ);
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
    return pid_ > 0;
  }
  // One line of output, waiting at most `timeout`.
  std::string ReadLine(std::chrono::milliseconds timeout) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char c = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0 || read(out_, &c, 1) != 1 || c == '\n')
        break;
      line += c;
    }
    return line;
  }
  // Everything up to end of output, then the exit status.
  std::string ReadAll() {
    std::string all;
    char buf[512];
    ssize_t n;
    while ((n = read(out_, buf, sizeof buf)) > 0)
      all.append(buf, static_cast<size_t>(n));
    return all;
  }
  int Wait() {
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_)
      pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0)
      close(out_);
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// Whether `name` gets an owner on the bus within the timeout: asks once,
// then follows NameOwnerChanged.
bool WaitForName(const std::string& address, const char* name, std::chrono::milliseconds timeout) {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
  if (bus == nullptr || !dbus_bus_register(bus, &error)) {
    dbus_error_free(&error);
    if (bus != nullptr) {
      dbus_connection_close(bus);
      dbus_connection_unref(bus);
    }
    return false;
  }
  const std::string rule =
      std::string("type='signal',interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='") + name + "'";
  dbus_bus_add_match(bus, rule.c_str(), nullptr);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool owned = dbus_bus_name_has_owner(bus, name, nullptr);
  while (!owned && std::chrono::steady_clock::now() < deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    dbus_connection_read_write(bus, static_cast<int>(left.count()) + 1);
    while (DBusMessage* m = dbus_connection_pop_message(bus)) {
      dbus_message_unref(m);
      owned = dbus_bus_name_has_owner(bus, name, nullptr);
    }
  }
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
  return owned;
}

class AtspiBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kDbusDaemon, X_OK) != 0 || access(kRegistry, X_OK) != 0)
      VQ_SKIP_MISSING_TOOL() << "needs " << kDbusDaemon << " (dbus-daemon) and " << kRegistry << " (at-spi2-core)";
    config_ = std::filesystem::temp_directory_path() / ("zuruva-atspi-bus-" + std::to_string(getpid()) + ".conf");
    std::ofstream(config_)
        << "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
           "<auth>EXTERNAL</auth><policy context='default'><allow send_destination='*'/><allow receive_sender='*'/>"
           "<allow own='*'/></policy></busconfig>\n";
    ASSERT_TRUE(bus_.Spawn({kDbusDaemon, "--config-file=" + config_.string(), "--nofork", "--print-address"}));
    address_ = bus_.ReadLine(std::chrono::seconds(10));
    ASSERT_FALSE(address_.empty()) << "the bus printed no address";
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    setenv("AT_SPI_BUS_ADDRESS", address_.c_str(), 1);
    unsetenv("NO_AT_BRIDGE");
    ASSERT_TRUE(registry_.Spawn({kRegistry}));
    ASSERT_TRUE(WaitForName(address_, "org.a11y.atspi.Registry", std::chrono::seconds(10)));
  }
  void TearDown() override {
    zuruva::atspi::StopAtspiBridge();
    SetUiAutomationSwitchForTesting(std::nullopt);
    CloseAll();
    std::error_code ec;
    if (!config_.empty())
      std::filesystem::remove(config_, ec);
  }

  // Runs the probe while the UI thread keeps retrieving messages; its output.
  std::string RunProbe(const std::vector<std::string>& args) {
    Child probe;
    std::vector<std::string> argv{ZURUVA_ATSPI_PROBE};
    argv.insert(argv.end(), args.begin(), args.end());
    if (!probe.Spawn(argv))
      return "probe did not start";
    constexpr uint32_t kProbeDone = WM_APP + 1;
    const uint32_t ui = get_current_thread_id();
    std::string output;
    int status = -1;
    std::thread reader([&] {
      output = probe.ReadAll();
      status = probe.Wait();
      post_thread_message(ui, kProbeDone, 0, 0);
    });
    Msg msg;
    while (get_message(&msg, Hwnd{}, 0, 0) > 0 && !(msg.message == kProbeDone && !msg.hwnd)) {
      translate_message(&msg);
      dispatch_message(&msg);
    }
    reader.join();
    return output + "exit " + std::to_string(status) + "\n";
  }

  std::filesystem::path config_;
  Child bus_;
  Child registry_;
  std::string address_;
  RecordingSink sink_;
};

TEST_F(AtspiBridgeTest, ClientFindsReadsAndUsesTheControls) {
  const Hwnd hwnd = OpenWindow(
      u"<Window size='300,200'><VBox name='root' bkcolor='tc_white'>"
      u"<Button name='save' width='60' height='20'/>"
      u"<CheckBox name='agree' selected='1' width='60' height='20'/>"
      u"<RichEdit name='note' text='hello' width='100' height='20'/></VBox></Window>",
      &sink_);
  ASSERT_TRUE(hwnd);
  set_window_pos(hwnd, Hwnd{}, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Pump();
  sink_.Clear();
  SetUiAutomationSwitchForTesting(true);
  ASSERT_TRUE(zuruva::atspi::StartAtspiBridge("zuruva_atspi_test"));

  const std::string output = RunProbe({"zuruva_atspi_test", "save", "agree", "note=world"});
  EXPECT_EQ(output,
            "application role=application children=1\n"
            "save role=push button enabled=1 showing=1 checkable=0 checked=0\n"
            "save extents=100,50,60,20\n"
            "save click=1\n"
            "save role=push button enabled=1 showing=1 checkable=0 checked=0\n"
            "agree role=check box enabled=1 showing=1 checkable=1 checked=1\n"
            "agree extents=100,70,60,20\n"
            "agree click=1\n"
            "agree role=check box enabled=1 showing=1 checkable=1 checked=0\n"
            "note role=entry enabled=1 showing=1 checkable=0 checked=0\n"
            "note text=hello\n"
            "note text=world\n"
            "exit 0\n");
  EXPECT_EQ(sink_.Lines({EVENT_CLICK, EVENT_SELECT, EVENT_UNSELECT}),
            (std::vector<std::string>{"39 save", "41 agree"}));
  auto* note = dynamic_cast<RichEdit*>(WindowOf(hwnd)->FindControl(u"note"));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->GetTextString(), u"world");

  // Typed text may hold what the bus refuses; the client gets U+FFFD.
  const std::u16string odd{u'a', char16_t(0xD800), u'b'};
  note->SetText(odd.c_str());
  EXPECT_EQ(RunProbe({"zuruva_atspi_test", "note=x"}),
            "application role=application children=1\n"
            "note role=entry enabled=1 showing=1 checkable=0 checked=0\n"
            "note text=a\xEF\xBF\xBD"
            "b\n"
            "note text=x\n"
            "exit 0\n");

  // An option or a tree node clicked through the bus is chosen as by the
  // mouse, with the events of a click, and says so in its states.
  sink_.Clear();
  const Hwnd choices = OpenWindow(
      u"<Window size='300,200'><VBox name='root' bkcolor='tc_white'>"
      u"<HBox height='20'><Option name='mode_a' group='mode' selected='1' width='60' height='20'/>"
      u"<Option name='mode_b' group='mode' width='60' height='20'/></HBox>"
      u"<TreeView name='tree' height='80'><TreeNode name='node_a' height='20'/>"
      u"<TreeNode name='node_b' height='20'/></TreeView></VBox></Window>",
      &sink_);
  ASSERT_TRUE(choices);
  Pump();
  sink_.Clear();
  EXPECT_EQ(RunProbe({"zuruva_atspi_test", "mode_b", "mode_a", "node_b"}),
            "application role=application children=2\n"
            "mode_b role=check box enabled=1 showing=1 checkable=1 checked=0\n"
            "mode_b extents=60,0,60,20\n"
            "mode_b click=1\n"
            "mode_b role=check box enabled=1 showing=1 checkable=1 checked=1\n"
            "mode_a role=check box enabled=1 showing=1 checkable=1 checked=0\n"
            "mode_a extents=0,0,60,20\n"
            "mode_a click=1\n"
            "mode_a role=check box enabled=1 showing=1 checkable=1 checked=1\n"
            "node_b role=check box enabled=1 showing=1 checkable=1 checked=0\n"
            "node_b extents=0,40,300,20\n"
            "node_b click=1\n"
            "node_b role=check box enabled=1 showing=1 checkable=1 checked=1\n"
            "exit 0\n");
  EXPECT_EQ(sink_.Lines({EVENT_CLICK, EVENT_SELECT, EVENT_UNSELECT}),
            (std::vector<std::string>{"39 mode_b", "41 mode_a", "40 mode_b", "39 mode_a", "41 mode_b", "40 mode_a",
                                      "39 node_b", "40 node_b", "40 tree"}));

  // Closed windows leave the application.
  CloseAll();
  EXPECT_EQ(RunProbe({"zuruva_atspi_test", "save"}),
            "application role=application children=0\nsave not found\nexit 0\n");

  // A quit met while stopping is kept for the program's own loop.
  post_quit_message(7);
  zuruva::atspi::StopAtspiBridge();
  Msg msg;
  EXPECT_EQ(get_message(&msg, Hwnd{}, 0, 0), 0);
  EXPECT_EQ(msg.wparam, 7u);
}

TEST(AtspiBridgeSwitchTest, StartsNothingWithTheSwitchOff) {
  SetUiAutomationSwitchForTesting(false);
  EXPECT_FALSE(zuruva::atspi::StartAtspiBridge("zuruva_atspi_test"));
  zuruva::atspi::StopAtspiBridge();  // nothing to stop
  EXPECT_EQ(GetUiaHost(), nullptr) << "no host installed";
  SetUiAutomationSwitchForTesting(std::nullopt);
}

}  // namespace
}  // namespace zuruva::testing
