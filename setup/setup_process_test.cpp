// The installer program itself, run as a user would run it: a copy named
// Setup_LanRu_site42 carrying the test payload, installing into a fresh
// home folder.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
// Xlib's Status macro would rename the OS layer's result type below.
#undef Status

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "common/app_settings.h"
#include "install/core/install_paths.h"
#include "install/core/installer.h"
#include "install/core/setup_test_support.h"
#include "install/stats/stat_sender.h"
#include "platform/base64/base64.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/logfile/log_file.h"
#include "platform/net/testing/test_http_server.h"
#include "platform/process/child_process_test_support.h"
#include "platform/process/missing_tool_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/x11/xtest_input.h"
#include "platform/window/x11/xvfb_server.h"

namespace {

using vq::platform::read_whole_file;
using vq::platform::ScopedTempFolder;
using vq::platform::SettingsStore;
namespace fs = std::filesystem;

// The top-left corner of a viewable top-level window of that title on the
// display, once there is one (at most 60 s).
std::optional<vq::win::Point> WaitForWindow(const std::string& display, const std::string& title) {
  Display* peer = XOpenDisplay(display.c_str());
  if (peer == nullptr)
    return std::nullopt;
  std::optional<vq::win::Point> found;
  for (int i = 0; i < 600 && !found; ++i) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(peer, DefaultRootWindow(peer), &root, &parent, &children, &count);
    for (unsigned int c = 0; c < count && !found; ++c) {
      // The title is UTF8_STRING, which XFetchName does not read.
      XWindowAttributes attributes{};
      XTextProperty name{};
      if (XGetWindowAttributes(peer, children[c], &attributes) && attributes.map_state == IsViewable &&
          XGetWMName(peer, children[c], &name) && name.value != nullptr &&
          title == std::string(reinterpret_cast<const char*>(name.value), name.nitems))
        found = vq::win::Point{attributes.x, attributes.y};
      if (name.value != nullptr)
        XFree(name.value);
    }
    if (children != nullptr)
      XFree(children);
    if (!found)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  XCloseDisplay(peer);
  return found;
}

class SetupProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home() + "/Desktop");
    fs::create_directories(temp_ / "dl");
    fs::copy_file(vq::platform::program_folder() + "/vq_setup_test_installer", setup());
    fs::permissions(setup(), fs::perms::owner_all);
    // Statistics go to a port that refuses them, never off this machine.
    (void)user_settings().set_string(kConfigKey, kStatHostValue,
                                     vq::text::from_utf8("127.0.0.1:" + std::to_string(refusing_.port())));
    ASSERT_EQ(mkfifo(record().c_str(), 0600), 0);
    // Opened now, so the main program's write never waits for a reader.
    record_fd_ = open(record().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  void TearDown() override { close(record_fd_); }

  std::string home() const { return temp_ / "home"; }
  std::string setup() const { return temp_ / "dl/Setup_LanRu_site42"; }
  std::string record() const { return temp_ / "record"; }
  std::string install() const { return home() + "/.local/share/Vaultiq"; }
  SettingsStore user_settings() const { return SettingsStore(home() + "/.config/Vaultiq/CurrentUser"); }

  int RunSetup(const std::vector<std::string>& arguments) {
    std::map<std::string, std::string> environment =
        setup_testing::FreshHomeEnvironment(home(), temp_.path(), temp_ / "machine");
    environment["VQ_STUB_MAIN_RECORD"] = record();
    vq::platform::testing::ChildProcess child(setup(), arguments, environment);
    return child.wait();
  }

  // The lines the started main program wrote: its arguments.
  std::vector<std::string> MainProgramArguments() {
    pollfd ready{record_fd_, POLLIN, 0};
    if (poll(&ready, 1, 30000) != 1)
      return {};
    std::string text;
    char buffer[256];
    for (ssize_t count; (count = read(record_fd_, buffer, sizeof(buffer))) != 0;) {
      if (count > 0) {
        text.append(buffer, static_cast<size_t>(count));
      } else if (errno == EAGAIN) {
        poll(&ready, 1, 30000);  // the writer has not closed yet
      } else {
        break;
      }
    }
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }

  ScopedTempFolder temp_;
  vq::net::testing::RefusingPort refusing_;
  int record_fd_ = -1;
};

TEST_F(SetupProcessTest, SilentInstallIntoAFreshHome) {
  std::ofstream(temp_ / "dl/xLogConfig.ini") << "[*]\nlog=2\n";
  const std::string arguments = vq::platform::base64_encode(std::string_view("--logs=true \"two words\""));
  ASSERT_EQ(RunSetup({"--silent", "--show", "--param-base64=" + arguments}), kExitInstalled);

  struct Item {
    const char* path;
    unsigned mode;
    time_t modified;
  };
  const Item items[] = {
      {"VaultiqMain", 0755, 1600000000},      {"Remover", 0755, 1600000100},
      {"readme.txt", 0644, 981173106},        {"data", 0750, 1500000000},
      {"data/private.bin", 0600, 1500000200}, {"Utils", 0755, 1400000000},
      {"Utils/cef", 0700, 1400000100},        {"Utils/cef/notes.txt", 0640, 1400000200},
      {".vaultiq-install", 0644, 0},
  };
  std::vector<std::string> expected, found;
  for (const Item& item : items) {
    SCOPED_TRACE(item.path);
    expected.push_back(item.path);
    struct stat st = {};
    ASSERT_EQ(lstat((install() + "/" + item.path).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, item.mode);
    if (item.modified != 0) {
      EXPECT_EQ(st.st_mtim.tv_sec, item.modified);
    }
  }
  for (const auto& entry : fs::recursive_directory_iterator(install()))
    found.push_back(fs::relative(entry.path(), install()));
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);
  EXPECT_EQ(read_whole_file(install() + "/readme.txt"), "Vaultiq test payload.\n");
  EXPECT_EQ(read_whole_file(install() + "/VaultiqMain"),
            read_whole_file(vq::platform::program_folder() + "/vq_setup_stub_main"));

  const SettingsStore settings = user_settings();
  std::u16string text;
  uint32_t language = 0;
  EXPECT_EQ(settings.get_string(kConfigKey, u"appChannel", &text), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(text, u"site42");
  (void)settings.get_dword(kConfigKey, u"lang", &language);
  EXPECT_EQ(language, 2u) << "Russian, from the file name";
  (void)settings.get_string(kUninstallKey, u"InstallLocation", &text);
  EXPECT_EQ(text, vq::text::from_utf8(install()));
  (void)settings.get_string(kUninstallKey, u"DisplayVersion", &text);
  EXPECT_EQ(text, u"1.0.0.0");
  (void)settings.get_string(kAppPathsKey, u"", &text);
  EXPECT_EQ(text, vq::text::from_utf8(install() + "/VaultiqMain"));

  const std::string menu = home() + "/.local/share/applications/Vaultiq/";
  EXPECT_NE(read_whole_file(menu + "Vaultiq.desktop").find("Exec=" + install() + "/VaultiqMain --from=startmenu\n"),
            std::string::npos);
  EXPECT_NE(read_whole_file(menu + "Удалить Vaultiq.desktop").find("Name=Удалить Vaultiq\n"), std::string::npos);
  EXPECT_NE(read_whole_file(home() + "/Desktop/Vaultiq.desktop").find("--from=lnk\n"), std::string::npos);

  EXPECT_EQ(MainProgramArguments(), (std::vector<std::string>{"--from=setup", "--logs=true", "two words"}));

  const std::string log = read_whole_file(home() + "/.local/share/Setup_LanRu_site42/Logs/Setup_LanRu_site42.log");
  EXPECT_NE(log.find(vq::platform::utf16le_bytes(u"[Merrow - SetupHelper] InstallerThread start\r\n")),
            std::string::npos);
}

TEST_F(SetupProcessTest, ALowerVersionIsRefused) {
  (void)user_settings().set_string(kUninstallKey, u"DisplayVersion", u"1.0.0.1");
  EXPECT_EQ(RunSetup({"--silent", "--show"}), kExitRefused);
  EXPECT_FALSE(fs::exists(install()));
}

// A second start of a window run brings the first one's window forward and
// ends. Every other process can name each of that program's windows and
// post it anything: none of the installer's, the framework's or the layer's
// own messages gets through with a wild pointer, a refusal is logged once,
// and the run goes on.
TEST_F(SetupProcessTest, ASecondStartBringsTheWindowForwardAndNothingElseGetsIn) {
  std::ofstream(temp_ / "dl/xLogConfig.ini") << "[*]\nlog=2\n";
  setup_testing::CheckWindowRunAgainstOtherProcesses(
      {setup(), setup_testing::FreshHomeEnvironment(home(), temp_.path(), temp_ / "machine"), kSetupWindowClass,
       home() + "/.local/share/Setup_LanRu_site42/Logs/Setup_LanRu_site42.log", u"runSetup window already exist",
       temp_ / "lsan.supp"});
}

// The window run on a private X server, used as a user would: agree, then
// install.
TEST_F(SetupProcessTest, AWindowRunInstallsAndStartsTheMainProgram) {
  std::string why;
  std::unique_ptr<vq::win::x11::XvfbServer> server = vq::win::x11::XvfbServer::start({}, &why);
  if (!server)
    VQ_SKIP_MISSING_TOOL() << "no X server for this test: " << why;
  std::map<std::string, std::string> environment =
      setup_testing::FreshHomeEnvironment(home(), temp_.path(), temp_ / "machine");
  environment["VQ_STUB_MAIN_RECORD"] = record();
  environment["VQ_WINDOW_BACKEND"] = "x11";
  environment["DISPLAY"] = server->display();
  // Fontconfig keeps its configuration until the process ends; under the
  // sanitizers that would turn the exit code into a leak report.
  std::ofstream(temp_ / "lsan.supp") << "leak:libfontconfig.so\n";
  environment["LSAN_OPTIONS"] = "suppressions=" + (temp_ / "lsan.supp");
  vq::platform::testing::ChildProcess child(setup(), {}, environment);
  ASSERT_TRUE(child.started());
  // Whatever happens, the run ends: a stuck window fails the test.
  std::atomic<bool> ended{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 1200 && !ended; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!ended)
      child.signal(SIGKILL);
  });
  const std::optional<vq::win::Point> origin = WaitForWindow(server->display(), "Vaultiq");
  std::unique_ptr<vq::win::x11::XTestInput> input = vq::win::x11::XTestInput::open(server->display(), &why);
  if (origin && input) {
    // Places in SetupWnd.xml: the agreement's box, then the install button.
    for (const vq::win::Point at : {vq::win::Point{56, 384}, vq::win::Point{300, 302}}) {
      input->move({origin->x + at.x, origin->y + at.y});
      input->button(vq::win::MouseButton::left, true);
      input->button(vq::win::MouseButton::left, false);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  const int code = child.wait();
  ended = true;
  watchdog.join();
  ASSERT_TRUE(origin) << "the setup window never showed";
  EXPECT_EQ(code, kExitInstalled);
  EXPECT_TRUE(fs::exists(install() + "/VaultiqMain"));
  EXPECT_EQ(MainProgramArguments(), std::vector<std::string>{"--from=setup"});
}

}  // namespace
