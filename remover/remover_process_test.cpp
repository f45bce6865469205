// The installer and the uninstaller run as a user would run them, in a fresh
// home folder: install silently, start the main program from the install
// folder, run Remover from there, and look at what is left.
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "common/app_settings.h"
#include "common/browser_scheme.h"
#include "common/log_capture_test_support.h"
#include "common/log_writer.h"
#include "install/core/install_paths.h"
#include "install/core/setup_test_support.h"
#include "install/stats/stat_sender.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/net/testing/test_http_server.h"
#include "platform/process/child_process_test_support.h"
#include "platform/process/missing_tool_test_support.h"
#include "platform/process/run_process.h"
#include "platform/text/utf.h"
#include "platform/window/remote_window.h"
#include "platform/zel/zel_net.h"
#include "remover/remover_test_support.h"
#include "remover/uninstaller.h"

namespace {

using vq::net::testing::HttpResponse;
using vq::net::testing::TestHttpServer;
using vq::platform::ScopedTempFolder;
using vq::platform::SettingsStore;
namespace fs = std::filesystem;
using remover_testing::Touch;
// The account service's window that takes a sign-in's callback from the
// service's second start.
constexpr char16_t kCallbackWindowClass[] = u"_NuvLsBrowserCallback_Class_";

class RemoverProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.ok()) << server_.error();
    server_.Handle(kStatPath, HttpResponse{200, "ok"});
    fs::create_directories(home() + "/Desktop");
    Touch(home() + "/Desktop/notes.txt");
    Touch(install() + "/my-notes.txt");  // the user's, in the folder chosen for the product
    SettingsStore settings = user_settings();
    EXPECT_EQ(settings.set_string(kAppPathsKey, u"Path", vq::text::from_utf8(install())),
              vq::platform::SettingsStatus::Ok);
    EXPECT_EQ(settings.set_string(kConfigKey, kStatHostValue,
                                  vq::text::from_utf8("127.0.0.1:" + std::to_string(server_.port()))),
              vq::platform::SettingsStatus::Ok);
    EXPECT_EQ(settings.set_string(kZelNetSettingsKey, kZelNetCaBundleValue,
                                  vq::text::from_utf8(vq::net::testing::test_certificate_authority())),
              vq::platform::SettingsStatus::Ok);
  }

  std::string home() const { return temp_ / "home"; }
  std::string install() const { return home() + "/apps/Vaultiq"; }
  std::string data() const { return home() + "/.local/share/Vaultiq"; }
  SettingsStore user_settings() const { return SettingsStore(home() + "/.config/Vaultiq/CurrentUser"); }

  int Run(const std::string& program, const std::vector<std::string>& arguments,
          const std::map<std::string, std::string>& more = {}) {
    std::map<std::string, std::string> environment =
        setup_testing::FreshHomeEnvironment(home(), temp_.path(), temp_ / "machine");
    environment.insert(more.begin(), more.end());
    vq::platform::testing::ChildProcess child(program, arguments, environment);
    return child.wait();
  }

  // Installs silently, with the real uninstaller in place of the payload's
  // stand-in.
  void Install() {
    const std::string setup = temp_ / "Setup_LanRu_site42";
    fs::copy_file(vq::platform::program_folder() + "/vq_setup_test_installer", setup);
    fs::permissions(setup, fs::perms::owner_all);
    ASSERT_EQ(Run(setup, {"--silent"}), 0);
    fs::copy_file(vq::platform::program_folder() + "/Remover", install() + "/Remover",
                  fs::copy_options::overwrite_existing);
  }

  // The payload's account service, with the network module it loads beside
  // it and, with `page_host`, the browser host and the stub engine, listed
  // in the install manifest as if the payload had held them.
  void InstallService(bool page_host) {
    std::vector<std::pair<std::string, std::string>> files;  // place, source
    for (const char* file : {"NuvLoginServer", "libZelNetBase.so", "libZelBase.so", "SZel.ini"})
      files.emplace_back(file, vq::platform::program_folder() + "/" + file);
    if (page_host) {
      files.emplace_back("Utils/cef/PageHost64", vq::platform::program_folder() + "/Utils/cef/PageHost64");
      files.emplace_back("Utils/cef/brz/libchrome.so", vq::platform::program_folder() + "/testengine/libchrome.so");
    }
    std::ofstream manifest(install() + "/.vaultiq-install", std::ios::app);
    if (page_host)
      manifest << "Utils/cef/brz/\n";
    for (const auto& [place, source] : files) {
      if (!fs::exists(source))
        continue;
      fs::create_directories(fs::path(install() + "/" + place).parent_path());
      fs::copy_file(source, install() + "/" + place);
      manifest << place << "\n";
    }
  }

  // The account service started from the install folder as the main
  // program starts it, with a client that keeps it from its idle end.
  struct ServiceRun {
    std::unique_ptr<vq::platform::testing::ChildProcess> service;
    std::unique_ptr<vq::platform::testing::ChildProcess> holder;
    // The service ends after its last client; its exit code.
    int End() {
      holder->signal(SIGTERM);
      return service->wait();
    }
  };
  // Waits (at most 60 s) until the service serves its callback window (the
  // caller's XDG_RUNTIME_DIR is the environment's); no service when it did
  // not.
  ServiceRun StartService(const std::map<std::string, std::string>& environment) {
    ServiceRun run;
    run.service = std::make_unique<vq::platform::testing::ChildProcess>(
        install() + "/NuvLoginServer", std::vector<std::string>{"--user_server=Dezud"}, environment);
    run.holder = std::make_unique<vq::platform::testing::ChildProcess>(
        vq::platform::program_folder() + "/pipe_probe",
        std::vector<std::string>{"--app=Dezud", "--query=LoginServer", "--frames=2", "--wait=60000"}, environment);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!vq::win::find_remote_window(kCallbackWindowClass, u"Dezud") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!vq::win::find_remote_window(kCallbackWindowClass, u"Dezud")) {
      ADD_FAILURE() << "the service does not serve its windows";
      run.End();
      run.service.reset();
    }
    return run;
  }

  // Waits (at most 60 s) until the uninstall's three events arrived.
  void WaitForRemoverEvents() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (RemoverEvents().size() < 3 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(RemoverEvents().size(), 3u);
  }

  // What the desktop's own tool says opens the scheme's addresses for the
  // user of the home folder.
  std::string DefaultHandler(const std::string& scheme) {
    vq::platform::ScopedEnv env;
    for (const auto& [name, value] : setup_testing::FreshHomeEnvironment(home(), temp_.path(), temp_ / "machine"))
      env.set(name.c_str(), value.c_str());
    const vq::platform::ProcessOutcome query = vq::platform::run_process_and_wait(
        "sh", {"-c", "xdg-mime query default x-scheme-handler/" + scheme + " > \"$0\" 2>/dev/null", temp_ / "handler"},
        std::chrono::seconds(30));
    std::string text = query.finished ? vq::platform::read_whole_file(temp_ / "handler") : "<xdg-mime did not run>";
    while (!text.empty() && text.back() == '\n')
      text.pop_back();
    return text;
  }

  // The uninstall events received so far, in order.
  std::vector<std::string> RemoverEvents() const {
    std::vector<std::string> events;
    for (const auto& request : server_.requests()) {
      Json::Value record;
      if (Json::Reader().parse(request.body, record) && record["entry"].asString() == "remover")
        events.push_back(record["e_type"].asString() + " " + record["channel"].asString());
    }
    return events;
  }

  // Every file and link below the home folder, relative to it.
  std::set<std::string> FilesLeft() const {
    std::set<std::string> left;
    for (auto it = fs::recursive_directory_iterator(home()); it != fs::recursive_directory_iterator(); ++it) {
      if (!it->is_directory() || it->is_symlink())
        left.insert(fs::relative(it->path(), home()));
    }
    return left;
  }

  ScopedTempFolder temp_;
  TestHttpServer server_{{.tls = true}};
};

TEST_F(RemoverProcessTest, InstallThenUninstallLeavesOnlyWhatIsKept) {
  Install();
  ASSERT_TRUE(fs::exists(install() + "/.vaultiq-install"));
  ASSERT_TRUE(fs::exists(home() + "/.local/share/applications/Vaultiq/Удалить Vaultiq.desktop"));
  ASSERT_TRUE(fs::exists(home() + "/Desktop/Vaultiq.desktop"));
  Touch(data() + "/Cache/VaultiqMain/RecoveryHistory.db");

  // The main program running from the install folder.
  setup_testing::Sleeper main_program(install() + "/VaultiqMain");
  ASSERT_TRUE(main_program.running());

  ASSERT_EQ(Run(install() + "/Remover", {"--silent"}), 0);
  // The first process ends at once; its copy in the temporary folder does
  // the work and reports its end last.
  WaitForRemoverEvents();
  // Each event travels on a thread of its own, so they may arrive in any order.
  std::vector<std::string> events = RemoverEvents();
  std::sort(events.begin(), events.end());
  EXPECT_EQ(events, (std::vector<std::string>{"clientUninstall_click site42", "clientUninstall_finish site42",
                                              "clientUninstall_view site42"}));

  EXPECT_EQ(main_program.Reap(), SIGKILL);
  const std::set<std::string> expected{".cache/Vaultiq/tmp/Remover", ".config/Vaultiq/CurrentUser/settings.json",
                                       ".config/Vaultiq/CurrentUser/settings.lock", "Desktop/notes.txt",
                                       "apps/Vaultiq/my-notes.txt"};
  EXPECT_EQ(FilesLeft(), expected);
  const SettingsStore settings = user_settings();
  for (const char16_t* key : {kUninstallKey, kAppPathsKey, u"Software\\Corvix\\Vaultiq"}) {
    SCOPED_TRACE(vq::text::to_utf8(key));
    EXPECT_FALSE(settings.key_exists(key));
  }
}

// The account service registered its URL scheme from the install folder;
// after the uninstall the desktop knows no handler for it, and the user's
// own choices stay.
TEST_F(RemoverProcessTest, AfterUninstallingNoHandlerOpensTheServicesScheme) {
  if (!fs::exists("/usr/bin/xdg-mime"))
    VQ_SKIP_MISSING_TOOL() << "no xdg-mime to ask; tools/install-deps.sh installs xdg-utils";
  Install();
  fs::create_directories(home() + "/.config");
  std::ofstream(home() + "/.config/mimeapps.list") << "[Default Applications]\ntext/html=browser.desktop\n";
  {
    vq::platform::ScopedEnv env;
    env.set("HOME", home().c_str());
    env.set("XDG_DATA_HOME", (home() + "/.local/share").c_str());
    env.set("XDG_CONFIG_HOME", (home() + "/.config").c_str());
    ASSERT_TRUE(RegisterBrowserCallbackScheme(u"Dezud", vq::text::from_utf8(install() + "/NuvLoginServer")));
  }
  ASSERT_EQ(DefaultHandler("nuvloginserver-dezud"), "nuvloginserver-dezud.desktop");

  ASSERT_EQ(Run(install() + "/Remover", {"--silent"}), 0);
  WaitForRemoverEvents();
  EXPECT_EQ(DefaultHandler("nuvloginserver-dezud"), "");
  EXPECT_FALSE(fs::exists(home() + "/.local/share/applications/nuvloginserver-dezud.desktop"));
  EXPECT_EQ(vq::platform::read_whole_file(home() + "/.config/mimeapps.list"),
            "[Default Applications]\ntext/html=browser.desktop\n");
}

// The account service, started from the install folder as the main program
// starts it, registers itself for its scheme: a sign-in's callback address
// opened by the desktop's opener reaches the running service's callback
// window through a second start of the service, and the main program never
// starts. The uninstall takes the handler and its default back.
TEST_F(RemoverProcessTest, ACallbackOpenedByTheDesktopReachesTheServiceUntilUninstalled) {
  if (!fs::exists("/usr/bin/xdg-open"))
    VQ_SKIP_MISSING_TOOL() << "no xdg-open; tools/install-deps.sh installs xdg-utils";
  Install();
  InstallService(false);
  std::map<std::string, std::string> environment =
      setup_testing::FreshHomeEnvironment(home(), temp_.path(), temp_ / "machine");
  const std::string main_record = temp_ / "main-program-started";
  environment["VQ_STUB_MAIN_RECORD"] = main_record;
  vq::platform::ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", temp_.path().c_str());

  ServiceRun run = StartService(environment);
  ASSERT_TRUE(run.service);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  ASSERT_EQ(DefaultHandler("nuvloginserver-dezud"), "nuvloginserver-dezud.desktop");
  EXPECT_NE(vq::platform::read_whole_file(home() + "/.local/share/applications/nuvloginserver-dezud.desktop")
                .find("\nExec=" + install() + "/NuvLoginServer %u\n"),
            std::string::npos)
      << "the service registers its own program";

  // A window number no page has: the service's callback window takes the
  // hand-off from its own program's second start and says so.
  environment["DISPLAY"] = ":0";  // xdg-open asks the handler only with a display
  vq::platform::testing::ChildProcess opener(
      "/usr/bin/xdg-open", {"nuvloginserver-dezud://callback?data=%7B%22hWnd%22%3A987654%7D"}, environment);
  EXPECT_EQ(opener.wait(), 0);
  const std::string service_log =
      home() + "/.cache/Vaultiq/tmp/" + vq::text::to_utf8(kLogGuidFolder) + "/NuvLoginServerLogs.log";
  const std::u16string taken = u"[NuvBrowser]Callback names no page window, hWnd[987654]";
  const auto logged = [&] {
    for (const vq::testing::LogLine& line : vq::testing::ParseLogFile(service_log)) {
      if (line.message == taken)
        return true;
    }
    return false;
  };
  while (!logged() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(logged()) << "the running service took the callback";
  EXPECT_FALSE(fs::exists(main_record)) << "the main program was started: "
                                        << vq::platform::read_whole_file(main_record);
  EXPECT_EQ(run.End(), 0);

  ASSERT_EQ(Run(install() + "/Remover", {"--silent"}), 0);
  WaitForRemoverEvents();
  EXPECT_EQ(DefaultHandler("nuvloginserver-dezud"), "");
  EXPECT_FALSE(fs::exists(home() + "/.local/share/applications/nuvloginserver-dezud.desktop"));
  EXPECT_FALSE(fs::exists(home() + "/.config/mimeapps.list")) << "the registration alone wrote it";
}

// The folders README.md's "What it does not do" says an uninstall leaves:
// every "~/..." it names after "it leaves:", relative to the home folder
// (names holding a placeholder are patterns, left out).
std::set<std::string> ReadmeLeftovers(const std::string& readme) {
  const size_t section = readme.find("## What it does not do");
  const size_t leaves = readme.find("it leaves:", section);
  const size_t end = readme.find("\n- ", leaves);
  std::set<std::string> named;
  if (section == std::string::npos || leaves == std::string::npos)
    return named;
  const std::string text = readme.substr(leaves, end == std::string::npos ? std::string::npos : end - leaves);
  for (size_t at = text.find("`~/"); at != std::string::npos; at = text.find("`~/", at + 1)) {
    const size_t close = text.find('`', at + 1);
    if (close == std::string::npos)
      break;
    const std::string path = text.substr(at + 3, close - at - 3);
    if (path.find('<') == std::string::npos)
      named.insert(path);
  }
  return named;
}

// An install, a run of the account service with its browser host, and an
// uninstall leave exactly the folders README.md names: nothing it does not
// name, and nothing it names that such a run does not make, but for what
// only the real engine or a sign-in's downloads make.
TEST_F(RemoverProcessTest, WhatAnUninstallLeavesIsWhatTheReadmeNames) {
  const char* source = std::getenv("VQ_SOURCE_DIR");
  if (source == nullptr || *source == 0)
    VQ_SKIP_MISSING_TOOL() << "VQ_SOURCE_DIR names no source tree";
  const std::set<std::string> named =
      ReadmeLeftovers(vq::platform::read_whole_file(std::string(source) + "/README.md"));
  ASSERT_FALSE(named.empty()) << "README.md names what an uninstall leaves";
  Install();
  InstallService(true);
  std::map<std::string, std::string> environment =
      setup_testing::FreshHomeEnvironment(home(), temp_.path(), temp_ / "machine");
  vq::platform::ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", temp_.path().c_str());
  {
    ServiceRun run = StartService(environment);
    ASSERT_TRUE(run.service);
    EXPECT_EQ(run.End(), 0);
  }
  ASSERT_EQ(Run(install() + "/Remover", {"--silent"}), 0);
  WaitForRemoverEvents();

  // Files, links and empty folders, but for the user's own.
  std::set<std::string> left;
  for (auto it = fs::recursive_directory_iterator(home()); it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_directory() || it->is_symlink() || fs::is_empty(it->path()))
      left.insert(fs::relative(it->path(), home()));
  }
  left.erase("Desktop/notes.txt");
  left.erase("apps/Vaultiq/my-notes.txt");
  const auto under = [](const std::string& path, const std::string& folder) {
    return path == folder || path.starts_with(folder + "/");
  };
  for (const std::string& path : left) {
    EXPECT_TRUE(std::any_of(named.begin(), named.end(), [&](const std::string& n) { return under(path, n); }))
        << "left but not named: ~/" << path;
  }
  // Made by what this run has not: the Qt WebEngine engine and Mesa under
  // it (the stub stands in), and the pictures a sign-in downloads.
  const std::set<std::string> made_elsewhere{".local/share/PageHost64/QtWebEngine", ".cache/mesa_shader_cache",
                                             ".local/share/NuvLoginServer/data"};
  for (const std::string& folder : named) {
    EXPECT_TRUE(made_elsewhere.count(folder) ||
                std::any_of(left.begin(), left.end(), [&](const std::string& path) { return under(path, folder); }))
        << "named but never left: ~/" << folder;
  }
}

// Both uninstaller processes, the one started from the install folder and
// its copy in the temporary folder, load the crash reporter of the install
// folder (the copy finds it copied beside itself) and tell it of their start
// and their end.
TEST_F(RemoverProcessTest, TheCrashReporterHearsTheStartAndTheEndOfBothProcesses) {
  Install();
  fs::copy_file(vq::platform::program_folder() + "/libFaultReportFake.so", install() + "/libFaultReport.so");
  const std::string log = temp_ / "fault-report.log";

  ASSERT_EQ(Run(install() + "/Remover", {"--silent"}, {{"VQ_FAULT_REPORT_LOG", log}}), 0);
  WaitForRemoverEvents();
  // The copy tells its end after its last event went.
  std::vector<std::string> lines;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  do {
    std::istringstream in(vq::platform::read_whole_file(log));
    lines.clear();
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    if (lines.size() >= 4)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  ASSERT_EQ(lines.size(), 4u);
  std::map<std::string, std::vector<std::string>> calls;  // pid -> its calls in order
  for (const std::string& line : lines)
    calls[line.substr(line.find(' ') + 1)].push_back(line.substr(0, line.find(' ')));
  ASSERT_EQ(calls.size(), 2u) << "two processes";
  for (const auto& [pid, made] : calls) {
    SCOPED_TRACE(pid);
    EXPECT_EQ(made, (std::vector<std::string>{"Initialize", "OnExiting"}));
  }
}

// The copy that shows the window and does the work has the install
// folder's crash reporter: a crash there leaves its report.
TEST_F(RemoverProcessTest, ACrashOfTheTemporaryCopyLeavesAReport) {
  Install();
  fs::copy_file(vq::platform::program_folder() + "/libFaultReportFake.so", install() + "/libFaultReport.so");
  // An older reporter left in the temporary folder is not the one loaded.
  ASSERT_TRUE(vq::platform::ensure_private_folder(home() + "/.cache/Vaultiq"));
  ASSERT_TRUE(vq::platform::ensure_private_folder(home() + "/.cache/Vaultiq/tmp"));
  Touch(home() + "/.cache/Vaultiq/tmp/libFaultReport.so");
  const std::string log = temp_ / "fault-report.log";
  vq::platform::ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", temp_.path().c_str());

  ASSERT_EQ(Run(install() + "/Remover", {}, {{"VQ_FAULT_REPORT_LOG", log}}), 0);
  const vq::win::RemoteWindow window = setup_testing::WaitForRemoteWindow(kRemoverWindowClass);
  ASSERT_TRUE(window) << "the copy shows the uninstall window";
  ASSERT_EQ(::kill(window.pid, SIGSEGV), 0);
  const std::string report = "Crash " + std::to_string(window.pid) + " " + std::to_string(SIGSEGV) + "\n";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (vq::platform::read_whole_file(log).find(report) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(vq::platform::read_whole_file(log).find(report), std::string::npos) << vq::platform::read_whole_file(log);
}

// A second start of a window run brings the first one's window forward and
// ends. Every other process can name each of the uninstaller's windows and
// post it anything: none of its own, the framework's or the layer's messages
// gets through with a wild pointer, a refusal is logged once, and the run
// goes on.
TEST_F(RemoverProcessTest, ASecondStartBringsTheWindowForwardAndNothingElseGetsIn) {
  // Run as its own temporary copy, so it does not copy itself again.
  const std::string temp = home() + "/.cache/Vaultiq/tmp";
  ASSERT_TRUE(vq::platform::ensure_private_folder(home() + "/.cache/Vaultiq"));
  ASSERT_TRUE(vq::platform::ensure_private_folder(temp));
  fs::copy_file(vq::platform::program_folder() + "/Remover", temp + "/Remover");
  std::ofstream(temp + "/xLogConfig.ini") << "[*]\nlog=2\n";
  setup_testing::CheckWindowRunAgainstOtherProcesses(
      {temp + "/Remover", setup_testing::FreshHomeEnvironment(home(), temp_.path(), temp_ / "machine"),
       kRemoverWindowClass, home() + "/.local/share/Remover/Logs/Remover.log", u"run window already exist",
       temp_ / "lsan.supp"});
}

}  // namespace
