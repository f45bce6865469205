#include "install/core/installer.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "common/app_settings.h"
#include "install/core/install_manifest.h"
#include "install/core/install_paths.h"
#include "install/core/setup_messages.h"
#include "install/core/setup_test_support.h"
#include "install/core/stand_in_setup_window.h"
#include "install/stats/stat_event.h"
#include "platform/base64/base64.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/net/testing/test_http_server.h"
#include "platform/text/utf.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace {

using setup_testing::Damaged;
using setup_testing::Make7z;
using setup_testing::Sleeper;
using vq::platform::read_whole_file;
using vq::platform::ScopedTempFolder;
using vq::platform::SettingsStore;
namespace fs = std::filesystem;

struct Event {
  std::u16string name;
  std::u16string ext;
  std::u16string channel;
  bool operator==(const Event&) const = default;
};

struct Launch {
  std::string program;
  std::vector<std::string> arguments;
  bool operator==(const Launch&) const = default;
};

const std::u16string kNotUpdate = UpdateExtText(false);
const std::u16string kUpdate = UpdateExtText(true);

std::vector<uint8_t> BuildPayload() {
  const std::string bytes = read_whole_file(VQ_SETUP_TEST_PAYLOAD);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

class InstallerTest : public ::testing::Test {
 protected:
  InstallerTest() { fs::create_directories(temp_ / "Desktop"); }

  InstallerEnvironment Env() {
    InstallerEnvironment env;
    env.user_settings = settings_;
    env.data_folder = temp_ / "data";
    env.applications_folder = temp_ / "data/applications";
    env.desktop_folder = temp_ / "Desktop";
    env.payload = std::span<const uint8_t>(payload_);
    env.own_version = {1, 0, 0, 5};
    env.report = [this](std::u16string_view name, std::u16string_view ext, std::u16string_view channel) {
      events_.push_back({std::u16string(name), std::u16string(ext), std::u16string(channel)});
    };
    env.launch = [this](const std::string& program, const std::vector<std::string>& arguments) {
      launches_.push_back({program, arguments});
      return true;
    };
    env.pause = [this](std::chrono::milliseconds pause) { pauses_.push_back(pause.count()); };
    env.lang_string = [](const char16_t* id) {
      return std::u16string(id) == u"STRID_MERROW_NAME" ? u"Vaultiq" : u"Uninstall";
    };
    env.create_window = CreateStandInSetupWindow;
    env.stop_wait = std::chrono::seconds(10);
    return env;
  }

  // A silent run of a setup file named `program` with these options.
  std::unique_ptr<Installer> Run(const std::string& program, std::vector<std::u16string> options,
                                 InstallerEnvironment env) {
    app_ = std::make_unique<CSetupApp>(program, u"en-US", &app_settings_);
    options.insert(options.begin(), vq::text::from_utf8(program));
    app_->ParseArguments(options);
    auto installer = std::make_unique<Installer>(*app_, std::move(env), nullptr);
    EXPECT_FALSE(installer->runSetup());
    return installer;
  }
  std::unique_ptr<Installer> Run(const std::string& program, std::vector<std::u16string> options) {
    return Run(program, std::move(options), Env());
  }

  std::string Install() const { return temp_ / "data/Vaultiq"; }
  std::u16string String(const char16_t* key, const char16_t* name) const {
    std::u16string text = u"<absent>";
    (void)settings_.get_string(key, name, &text);
    return text;
  }
  bool Registered() const {
    return settings_.key_exists(kUninstallKey) || settings_.key_exists(kAppPathsKey) ||
           String(kConfigKey, u"appChannel") != u"<absent>";
  }

  ScopedTempFolder temp_;
  SettingsStore settings_{temp_ / "settings"};
  AppSettings app_settings_{&settings_};
  std::unique_ptr<CSetupApp> app_;
  std::vector<uint8_t> payload_ = BuildPayload();
  std::vector<Event> events_;
  std::vector<Launch> launches_;
  std::vector<long> pauses_;
};

TEST_F(InstallerTest, SilentRunInstallsRegistersAndReports) {
  const auto installer = Run("/dl/Setup_LanEn_site42", {u"--silent"});
  EXPECT_EQ(installer->final_result(), kResultFinished);
  EXPECT_EQ(read_whole_file(Install() + "/readme.txt"), "Vaultiq test payload.\n");
  EXPECT_EQ(ReadInstallManifest(Install()),
            (std::vector<std::string>{"Utils/", "Utils/cef/", "data/", "Remover", "Utils/cef/notes.txt", "VaultiqMain",
                                      "data/private.bin", "readme.txt"}));
  EXPECT_EQ(String(kUninstallKey, u"DisplayVersion"), u"1.0.0.5");
  EXPECT_EQ(String(kUninstallKey, u"InstallLocation"), vq::text::from_utf8(Install()));
  EXPECT_EQ(String(kAppPathsKey, u"Path"), vq::text::from_utf8(Install()));
  EXPECT_EQ(String(kConfigKey, u"appChannel"), u"site42");
  EXPECT_TRUE(fs::exists(temp_ / "data/applications/Vaultiq/Vaultiq.desktop"));
  EXPECT_TRUE(fs::exists(temp_ / "data/applications/Vaultiq/Uninstall Vaultiq.desktop"));
  EXPECT_TRUE(fs::exists(temp_ / "Desktop/Vaultiq.desktop"));
  EXPECT_EQ(events_, (std::vector<Event>{{u"clientInstall_view", kNotUpdate, u"site42"},
                                         {u"clientInstall_click", kNotUpdate, u"site42"},
                                         {u"clientInstall_finish", kNotUpdate, u""}}));
  EXPECT_TRUE(launches_.empty()) << "silent without show starts nothing";
  EXPECT_TRUE(pauses_.empty());
}

TEST_F(InstallerTest, ShowStartsTheMainProgramWithTheDecodedArguments) {
  struct Case {
    const char* name;
    std::u16string option;
    std::vector<std::string> arguments;
  };
  const std::string encoded = vq::platform::base64_encode(std::string_view("--logs=true \"a b\""));
  const Case cases[] = {
      {"no extra arguments", u"", {"--from=setup"}},
      {"decoded arguments", u"--param-base64=" + vq::text::from_utf8(encoded), {"--from=setup", "--logs=true", "a b"}},
      {"text that is no Base64", u"--param-base64=%%%", {"--from=setup"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    launches_.clear();
    std::vector<std::u16string> options{u"--silent", u"--show"};
    if (!c.option.empty())
      options.push_back(c.option);
    Run("/dl/Setup", options);
    EXPECT_EQ(launches_, (std::vector<Launch>{{Install() + "/VaultiqMain", c.arguments}}));
  }
}

TEST_F(InstallerTest, ASecondRunIsAnUpdateThatKeepsTheChannel) {
  Run("/dl/Setup_LanEn_site42", {u"--silent"});
  events_.clear();
  std::ofstream(Install() + "/kept.txt") << "a file of the user";
  const auto installer = Run("/dl/Setup_LanEn_other", {u"--silent"});
  EXPECT_TRUE(installer->IsUpdateInstall());
  EXPECT_EQ(installer->final_result(), kResultFinished);
  EXPECT_EQ(events_, (std::vector<Event>{{u"clientInstall_view", kUpdate, u"other"},
                                         {u"clientInstall_click", kUpdate, u"other"},
                                         {u"clientInstall_finish", kUpdate, u""}}));
  EXPECT_EQ(String(kConfigKey, u"appChannel"), u"site42");
  EXPECT_TRUE(fs::exists(Install() + "/kept.txt"));
}

TEST_F(InstallerTest, ALowerVersionIsRefusedAndAnEqualOneInstalls) {
  EXPECT_EQ(settings_.set_string(kUninstallKey, u"DisplayVersion", u"1.0.0.6"), vq::platform::SettingsStatus::Ok);
  const auto refused = Run("/dl/Setup", {u"--silent"});
  EXPECT_TRUE(refused->refused());
  EXPECT_FALSE(fs::exists(Install()));
  EXPECT_EQ(events_, (std::vector<Event>{{u"clientInstall_view", kNotUpdate, u""}}));

  EXPECT_EQ(settings_.set_string(kUninstallKey, u"DisplayVersion", u"1.0.0.5"), vq::platform::SettingsStatus::Ok);
  const auto equal = Run("/dl/Setup", {u"--silent"});
  EXPECT_FALSE(equal->refused());
  EXPECT_EQ(equal->final_result(), kResultFinished);
}

TEST_F(InstallerTest, ACorruptItemFailsTheRunAndRegistersNothing) {
  payload_ = Damaged(Make7z({{"VaultiqMain", "the main program"}, {"libKr.so", "DAMAGED engine"}}), "DAMAGED");
  const auto installer = Run("/dl/Setup_LanEn_site42", {u"--silent", u"--show"});
  EXPECT_EQ(installer->final_result(), kResultFailed);
  EXPECT_FALSE(Registered());
  EXPECT_FALSE(fs::exists(temp_ / "data/applications/Vaultiq"));
  EXPECT_FALSE(fs::exists(temp_ / "Desktop/Vaultiq.desktop"));
  EXPECT_FALSE(fs::exists(Install() + "/libKr.so"));
  EXPECT_EQ(ReadInstallManifest(Install()), (std::vector<std::string>{"VaultiqMain", "libKr.so"}))
      << "what may have landed is listed";
  EXPECT_TRUE(launches_.empty());
  EXPECT_EQ(events_, (std::vector<Event>{{u"clientInstall_view", kNotUpdate, u"site42"},
                                         {u"clientInstall_click", kNotUpdate, u"site42"}}))
      << "no finish event for a failed run";
}

TEST_F(InstallerTest, MissingPayloadOrFolderFailsTheRun) {
  InstallerEnvironment none = Env();
  none.payload.reset();
  EXPECT_EQ(Run("/dl/Setup", {u"--silent"}, std::move(none))->final_result(), kResultFailed);
  InstallerEnvironment empty = Env();
  empty.payload = std::span<const uint8_t>();
  EXPECT_EQ(Run("/dl/Setup", {u"--silent"}, std::move(empty))->final_result(), kResultFailed);
  EXPECT_FALSE(Registered());

  std::ofstream(temp_ / "a-file") << "x";
  app_ = std::make_unique<CSetupApp>("/dl/Setup", u"en-US", &app_settings_);
  app_->ParseArguments({u"/dl/Setup", u"--silent"});
  Installer installer(*app_, Env(), nullptr);
  installer.SetInstallDir(temp_ / "a-file/Vaultiq");
  EXPECT_TRUE(installer.runInstaller());
  EXPECT_EQ(installer.final_result(), kResultFailed);
  EXPECT_FALSE(Registered());
}

TEST_F(InstallerTest, RunningProductProgramsAreStoppedFirst) {
  Sleeper main_program(Install() + "/VaultiqMain");
  Sleeper browser_host(Install() + "/Utils/cef/PageHost64");
  Sleeper elsewhere(temp_ / "elsewhere/VaultiqMain");
  ASSERT_TRUE(main_program.running() && browser_host.running() && elsewhere.running());
  const auto installer = Run("/dl/Setup", {u"--silent"});
  EXPECT_EQ(installer->final_result(), kResultFinished);
  EXPECT_EQ(main_program.Reap(), SIGKILL);
  EXPECT_EQ(browser_host.Reap(), SIGKILL);
  EXPECT_TRUE(elsewhere.running());
  EXPECT_EQ(read_whole_file(Install() + "/VaultiqMain"), read_whole_file(VQ_SETUP_STUB_MAIN));
}

class InstallerWindowTest : public InstallerTest {
 protected:
  // A window run: the window's loop until it ends; its exit code.
  int RunWindow(const std::string& program, InstallerEnvironment env) {
    app_ = std::make_unique<CSetupApp>(program, u"en-US", &app_settings_);
    app_->ParseArguments({vq::text::from_utf8(program)});
    installer_ = std::make_unique<Installer>(*app_, std::move(env), nullptr);
    if (!installer_->runSetup())
      return -1;
    const int code = vq::win::MessageLoop().run();
    installer_->JoinWorker();
    return code;
  }

  void SetUp() override { setenv("XDG_RUNTIME_DIR", temp_.path().c_str(), 1); }
  void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }

  vq::win::HeadlessDesktop desktop_;
  std::unique_ptr<Installer> installer_;
};

TEST_F(InstallerWindowTest, TheWindowFollowsTheWorkerAndClosesOnItsFinalResult) {
  EXPECT_EQ(RunWindow("/dl/Setup_LanEn_site42", Env()), kExitInstalled);
  const StandInSetupLog& log = StandInSetupLogForTesting();
  EXPECT_EQ(log.results, (std::vector<int>{kResultStarted, kResultFinished}));
  ASSERT_FALSE(log.progress.empty());
  EXPECT_TRUE(std::is_sorted(log.progress.begin(), log.progress.end()));
  EXPECT_EQ(log.progress.back(), 100);
  EXPECT_EQ(launches_, (std::vector<Launch>{{Install() + "/VaultiqMain", {"--from=setup"}}}));
  EXPECT_EQ(pauses_, std::vector<long>{2000});
  EXPECT_EQ(events_.back(), (Event{u"clientInstall_finish", kNotUpdate, u""}));
  EXPECT_FALSE(vq::win::find_window(kSetupWindowClass, nullptr));
}

TEST_F(InstallerWindowTest, IncompleteRegistrationDoesNotEndTheRunEarly) {
  InstallerEnvironment env = Env();
  std::ofstream(temp_ / "blocked") << "settings cannot live below a file";
  env.user_settings = SettingsStore(temp_ / "blocked/settings");
  EXPECT_EQ(RunWindow("/dl/Setup", std::move(env)), kExitInstalled);
  EXPECT_EQ(StandInSetupLogForTesting().results,
            (std::vector<int>{kResultStarted, kResultUninstallKeyFailed, kResultAppPathsFailed, kResultFinished}));
  EXPECT_EQ(launches_, (std::vector<Launch>{{Install() + "/VaultiqMain", {"--from=setup"}}}))
      << "the main program still starts";
  EXPECT_EQ(events_.back().name, u"clientInstall_finish");
}

TEST_F(InstallerWindowTest, AFailedRunEndsWithOneFinalResult) {
  payload_ = Damaged(Make7z({{"VaultiqMain", "DAMAGED main program"}}), "DAMAGED");
  EXPECT_EQ(RunWindow("/dl/Setup", Env()), kExitFailed);
  EXPECT_EQ(StandInSetupLogForTesting().results, (std::vector<int>{kResultStarted, kResultItemFailed, kResultFailed}));
  EXPECT_FALSE(Registered());

  InstallerEnvironment none = Env();
  none.payload.reset();
  EXPECT_EQ(RunWindow("/dl/Setup", std::move(none)), kExitFailed);
  EXPECT_EQ(StandInSetupLogForTesting().results,
            (std::vector<int>{kResultStarted, kResultPayloadMissing, kResultFailed}));
}

TEST_F(InstallerWindowTest, ALowerVersionClosesTheWindowWithoutInstalling) {
  EXPECT_EQ(settings_.set_string(kUninstallKey, u"DisplayVersion", u"2.0"), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(RunWindow("/dl/Setup", Env()), kExitRefused);
  EXPECT_FALSE(fs::exists(Install()));
  EXPECT_TRUE(StandInSetupLogForTesting().results.empty());
}

TEST_F(InstallerWindowTest, ASecondWindowRunBringsTheFirstForward) {
  app_ = std::make_unique<CSetupApp>("/dl/Setup", u"en-US", &app_settings_);
  app_->ParseArguments({u"/dl/Setup"});
  Installer first(*app_, Env(), nullptr);
  ASSERT_TRUE(first.runSetup());
  Installer second(*app_, Env(), nullptr);
  EXPECT_FALSE(second.runSetup());
  EXPECT_EQ(vq::win::MessageLoop().run(), kExitInstalled);
}

TEST_F(InstallerWindowTest, ProgressOnlyMovesForward) {
  const char16_t kClass[] = u"VqProgressProbe";
  vq::win::register_class(vq::win::WndClass{0, &vq::win::def_window_proc, vq::win::Cursor{}, kClass});
  const vq::win::Hwnd probe =
      vq::win::create_window_ex(0, kClass, u"", vq::win::WS_POPUP, 0, 0, 10, 10, {}, 0, nullptr);
  ASSERT_TRUE(probe);
  app_ = std::make_unique<CSetupApp>("/dl/Setup", u"en-US", &app_settings_);
  Installer installer(*app_, Env(), nullptr);
  installer.SetWindow(probe);
  // Extraction reports percentages, the steps report 0 (one more).
  for (int value : {55, 40, 0, -3, 57, 120, 0})
    installer.PostSetupProgress(value);
  std::vector<int> posted;
  vq::win::Msg msg;
  while (vq::win::peek_message(&msg, probe, 0, 0, vq::win::PM_REMOVE))
    if (msg.message == WM_SETUP_PROGRESS)
      posted.push_back(static_cast<int>(msg.lparam));
  EXPECT_EQ(posted, (std::vector<int>{55, 55, 56, 57, 57, 100, 100}));
  vq::win::destroy_window(probe);
}

// Statistics through the real sender to a local HTTPS server.
TEST_F(InstallerTest, TheThreeEventsReachTheStatisticsServer) {
  vq::net::testing::TestHttpServer server({.tls = true});
  ASSERT_TRUE(server.ok()) << server.error();
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<Json::Value> records;
  server.Handle(kStatPath, [&](const vq::net::testing::HttpRequest& request) {
    Json::Value record;
    Json::Reader().parse(request.body, record);
    std::lock_guard<std::mutex> hold(lock);
    records.push_back(record);
    arrived.notify_all();
    return vq::net::testing::HttpResponse{200, "ok"};
  });
  const StatEndpoint endpoint{"127.0.0.1:" + std::to_string(server.port()), "ZuvovudidoRezadud/1.0",
                              vq::net::testing::test_certificate_authority()};
  StatEventSources sources = ProcessStatSources();
  sources.mid = [] { return u"00000000000000000000000000000000"; };
  sources.m2 = [] { return u"m2"; };
  sources.stored_channel = [this] { return AppSettings(&settings_).GetAppChannel(); };
  sources.language_setting = [] { return 0; };
  InstallerEnvironment env = Env();
  env.report = [&](std::u16string_view name, std::u16string_view ext, std::u16string_view channel) {
    PostStatEvent(name, ext, u"setup", channel, sources, endpoint);
  };
  Run("/dl/Setup_LanEn_site42", {u"--silent"}, std::move(env));
  std::unique_lock<std::mutex> hold(lock);
  ASSERT_TRUE(arrived.wait_for(hold, std::chrono::seconds(30), [&] { return records.size() == 3; }));
  std::map<std::string, Json::Value> by_event;
  for (const Json::Value& record : records)
    by_event[record["e_type"].asString()] = record;
  for (const char* name : {"clientInstall_view", "clientInstall_click", "clientInstall_finish"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(by_event[name]["channel"], "site42");
    EXPECT_EQ(by_event[name]["ext"], vq::text::to_utf8(kNotUpdate));
    EXPECT_EQ(by_event[name]["entry"], "setup");
  }
  hold.unlock();
  EXPECT_TRUE(WaitForStatEvents(std::chrono::seconds(30)));
}

}  // namespace
