// The application object's switches, the host folders and the engine lookup.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "pagehost/application.h"
#include "pagehost/engine_lookup.h"
#include "pagehost/host_folders.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/message_queue.h"

namespace {

using vq::text::from_utf8;
using vq::text::to_utf8;

TEST(ApplicationSwitches, KeysValuesAndQuotes) {
  struct Case {
    const char16_t* command_line;
    const char16_t* key;
    const char16_t* value;  // null: absent
    int32_t ptype;
  };
  const Case cases[] = {
      {u"host.exe --ptype:3", u"ptype", u"3", 3},
      {u"host.exe --ptype=3", u"ptype", u"3", 3},
      {u"host.exe \"--ptype 3\"", u"ptype", u"3", 3},
      {u"host.exe --ptype 3", u"ptype", u"", 0},
      {u"host.exe -ptype=4 /ptype=5", u"ptype", u"4", 4},
      {u"host.exe /ptype:6", u"ptype", u"6", 6},
      {u"host.exe --PType=3", u"ptype", nullptr, 0},
      {u"host.exe \"--a=\\\"x y\\\"\"", u"a", u"x y", 0},
      {u"host.exe --a=\"\"", u"a", u"", 0},
      {u"host.exe --type=renderer --ptype=x7", u"type", u"renderer", 0},
      {u"   ", u"ptype", nullptr, 0},
      {u"host.exe plain words", u"plain", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(to_utf8(c.command_line));
    ApplicationSwitches switches;
    switches.Build(c.command_line, 5);
    EXPECT_EQ(switches.Has(c.key), c.value != nullptr);
    EXPECT_EQ(switches.GetText(c.key), c.value ? c.value : u"");
    EXPECT_EQ(switches.GetInt(u"ptype", 0), c.ptype);
    EXPECT_EQ(switches.GetShowCommand(), 5);
    EXPECT_EQ(switches.GetCommandLine(), c.command_line);
  }
  ApplicationSwitches switches;
  switches.Build(u"h --ptype --biw=12x", 0);
  EXPECT_EQ(switches.GetInt(u"ptype", 9), 9) << "an empty value gives the default";
  EXPECT_EQ(switches.GetInt(u"biw", 9), 12);
}

class TestApplication final : public CApplication {
 public:
  TestApplication(std::u16string_view command_line, bool initialize)
      : CApplication(nullptr, command_line, 1), ok_(initialize) {}
  bool Initialize() override {
    steps.push_back("initialize");
    return ok_;
  }
  void Uninitialize() override { steps.push_back("uninitialize"); }
  void OnCommandLine(const ApplicationSwitches& switches, bool first) override {
    steps.push_back("command line " + to_utf8(switches.GetText(u"x")) + (first ? " first" : ""));
    vq::win::post_quit_message(GetBiw());
  }
  std::vector<std::string> steps;

 private:
  bool ok_;
};

TEST(Application, RunsItsSkeletonAroundTheMessageLoop) {
  TestApplication app(u"h --x=1 --biw=9 --ptype=2", true);
  EXPECT_EQ(app.GetProcessType(), 2);
  EXPECT_EQ(app.Run(), 9) << "the loop's exit code";
  EXPECT_EQ(app.steps, (std::vector<std::string>{"initialize", "command line 1 first", "uninitialize"}));

  TestApplication failing(u"h --biw=9", false);
  EXPECT_EQ(failing.Run(), 0);
  EXPECT_EQ(failing.steps, (std::vector<std::string>{"initialize", "uninitialize"}));

  const int32_t first = CApplication::NextSequenceNumber();
  EXPECT_EQ(CApplication::NextSequenceNumber(), first + 1);
}

class HostFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("XDG_DATA_HOME", temp_.path().c_str());
    ResetHostFoldersForTesting();
  }
  void TearDown() override { ResetHostFoldersForTesting(); }

  vq::platform::ScopedTempFolder temp_;
  vq::platform::ScopedEnv env_;
};

TEST_F(HostFoldersTest, CacheFoldersLieUnderTheUsersDataFolder) {
  const std::u16string data = from_utf8(temp_.path());
  EXPECT_EQ(ProductCacheFolder(u"sub", false), data + u"/wardline/PageHost/Cache/sub");
  EXPECT_EQ(ClientCacheFolder(u"Client", true), data + u"/wardline/Client/Cache/");
  EXPECT_EQ(ClientCacheFolder(u"Other", true), data + u"/wardline/Client/Cache/") << "fixed by the first call";
  struct stat status {};
  ASSERT_EQ(stat((temp_ / "wardline/Client/Cache").c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  EXPECT_EQ(HostFolderPath(u"x", false), from_utf8(vq::platform::program_folder()) + u"/x");
}

TEST_F(HostFoldersTest, AFileInTheWayIsNeverRemoved) {
  std::ofstream(temp_ / "taken") << "keep me";
  EXPECT_FALSE(EnsureFolderTree(from_utf8(temp_ / "taken/cache/")));
  EXPECT_EQ(vq::platform::read_whole_file(temp_ / "taken"), "keep me");
  EXPECT_TRUE(EnsureFolderTree(from_utf8(temp_ / "a/b/")));
  EXPECT_TRUE(EnsureFolderTree(from_utf8(temp_ / "a/b/")));
  EXPECT_FALSE(EnsureFolderTree(u"/"));
  EXPECT_FALSE(EnsureFolderTree(u""));
  EXPECT_EQ(MakeFolderPath(from_utf8(temp_ / "c/d"), true), from_utf8(temp_ / "c/d"));
  EXPECT_TRUE(std::filesystem::is_directory(temp_ / "c/d"));
}

TEST_F(HostFoldersTest, TheLocalWebArchiveIsFoundOnceItAppears) {
  const std::u16string folder = from_utf8(temp_.path()) + u"/";
  EXPECT_EQ(LocalWebResourcePathIn(folder), u"");
  std::ofstream(temp_ / "brzhtmls.zip") << "zip";
  EXPECT_EQ(LocalWebResourcePathIn(folder), folder + u"brzhtmls.zip");
  SetLocalWebResourcePath(u"/srv/web");
  EXPECT_EQ(LocalWebResourcePathIn(folder), u"/srv/web");
}

TEST_F(HostFoldersTest, SettingsTextsHaveTheirLimits) {
  vq::platform::SettingsStore store(temp_ / "settings");
  std::u16string text;
  EXPECT_TRUE(WriteRegistryText(u"K", u"v", std::u16string(511, u'a'), &store));
  EXPECT_TRUE(ReadRegistryText(u"K", u"v", &store, &text));
  EXPECT_EQ(text.size(), 511u);
  EXPECT_TRUE(WriteRegistryText(u"K", u"v", std::u16string(512, u'a'), &store));
  EXPECT_FALSE(ReadRegistryText(u"K", u"v", &store, &text)) << "too long for the reader";
  EXPECT_FALSE(ReadRegistryText(u"", u"v", &store, &text));
  EXPECT_FALSE(WriteRegistryText(u"K", u"v", u"x", nullptr));
}

TEST(EngineVersions, CompareByNumberPartByPart) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int sign;
  };
  const Case cases[] = {
      {u"13.1.1001.0", u"13.1.1001.0", 0},
      {u"13.1.999.0", u"13.1.1001.0", -1},
      {u"13.1.1001", u"13.1.1001.0", -1},
      {u"13.1.1001.0.1", u"13.1.1001.0", 1},
      {u"13.01.999.0", u"13.1.1001.0", -1},
      {u"13.01.1001.0", u"13.1.1001.0", 0},
      {u"14", u"13.9", 1},
      {u"", u"13.1.1001.0", -1},
      {u"2147483647", u"-2147483648", 1},
      {u"99999999999", u"1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(to_utf8(c.a) + " vs " + to_utf8(c.b));
    const int result = CompareVersions(c.a, c.b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign);
  }
}

// A maker browser installed under a temporary folder: its setup program's
// path recorded in the settings, the stub engine copied into its version
// folder.
class EngineLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("XDG_CONFIG_HOME", (temp_ / "config").c_str());
    env_.set(kEngineCorePathVariable, nullptr);
    ResetEngineLookupForTesting();
    stub_ = vq::platform::join_path(vq::platform::program_folder(), "testengine/libchrome.so");
    stub_version_ = GetFileVersionString(from_utf8(stub_));
    ASSERT_FALSE(stub_version_.empty()) << "the stub engine carries a version note";
  }
  void TearDown() override { ResetEngineLookupForTesting(); }

  // Installs the engine in Application/<version folder>.
  std::string Install(const std::string& version_folder) {
    const std::string folder = temp_ / ("Browser/Application/" + version_folder);
    std::filesystem::create_directories(folder + "/Installer");
    std::filesystem::copy_file(stub_, folder + "/libchrome.so", std::filesystem::copy_options::overwrite_existing);
    vq::platform::SettingsStore store = vq::platform::SettingsStore::current_user();
    EXPECT_EQ(
        store.set_string(std::u16string(kEngineProductsKey) + u"\\0", u"ClientStateKey", u"Software\\Maker\\State"),
        vq::platform::SettingsStatus::Ok);
    EXPECT_EQ(store.set_string(u"Software\\Maker\\State", u"UninstallString", from_utf8(folder + "/Installer/setup")),
              vq::platform::SettingsStatus::Ok);
    return folder;
  }

  vq::platform::ScopedTempFolder temp_;
  vq::platform::ScopedEnv env_;
  std::string stub_;
  std::u16string stub_version_;
};

TEST_F(EngineLookupTest, NoEngineWithoutACorePathOrAnInstalledBrowser) {
  EXPECT_EQ(FindMakerBrowserSetup(), u"") << "the product table is empty by default";
  EXPECT_EQ(GetEngineFilePath(u"chrome.dll"), u"");
  EXPECT_EQ(GetEngineVersion(), u"");
  EXPECT_FALSE(IsEngineUsable(u""));
  EXPECT_EQ(GetInstalledBrowserFilePath(u"components/"), u"");
}

TEST_F(EngineLookupTest, TheInstalledEngineIsJudgedByItsVersion) {
  struct Case {
    std::string folder;
    bool usable;
  };
  const Case cases[] = {
      {"13.1.1001.0", true},  {"13.1.999.0", false}, {"13.1.1001", false},
      {"13.01.999.0", false}, {"engine", false},  // no dot: the file's own version, the product's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string folder = Install(c.folder);
    EXPECT_EQ(GetInstalledEngineFilePath(u"chrome.dll"), from_utf8(folder + "/libchrome.so"));
    EXPECT_EQ(GetEngineVersion(), c.folder == "engine" ? stub_version_ : from_utf8(c.folder));
    EXPECT_EQ(IsEngineUsable(u""), c.usable);
    EXPECT_EQ(GetInstalledBrowserFilePath(u"components/"), from_utf8(temp_ / "Browser/Application/components/"));
  }
  SetEngineSubFolder(u"13.1.1001.0");
  EXPECT_EQ(GetInstalledEngineFilePath(u"chrome.dll"),
            from_utf8(temp_ / "Browser/Application/13.1.1001.0/libchrome.so"));
}

TEST_F(EngineLookupTest, ACorePathWinsForFilesButNotForTheVersionJudgement) {
  Install("13.1.999.0");
  env_.set(kEngineCorePathVariable, "/opt/engine");
  ResetEngineLookupForTesting();
  EXPECT_EQ(GetEngineCorePath(), u"/opt/engine");
  EXPECT_EQ(GetEngineFilePath(u"chrome.dll"), u"/opt/engine/libchrome.so");
  EXPECT_EQ(GetEngineFilePath(u"chrome_child.dll"), u"/opt/engine/libchrome_child.so");
  EXPECT_FALSE(IsEngineUsable(u"")) << "only the installed engine is judged";
  env_.set(kEngineCorePathVariable, "/elsewhere");
  EXPECT_EQ(GetEngineCorePath(), u"/opt/engine") << "read once per process";
}

TEST_F(EngineLookupTest, TheFirstProductsSixtyFourBitBrowserIsPassedOver) {
  const std::string application = temp_ / "Browser/Application";
  std::filesystem::create_directories(application);
  std::filesystem::copy_file(stub_, application + "/browser");
  std::ofstream(application + "/core") << "not a binary";
  vq::platform::SettingsStore store = vq::platform::SettingsStore::current_user();
  for (const char16_t* product : {u"\\0", u"\\1"}) {
    const std::u16string key = std::u16string(kEngineProductsKey) + product;
    ASSERT_EQ(store.set_string(key, u"BrowserExecutable", u"browser"), vq::platform::SettingsStatus::Ok);
    ASSERT_EQ(store.set_string(key, u"CoreExecutable", u"core"), vq::platform::SettingsStatus::Ok);
  }
  ASSERT_EQ(store.set_string(u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\browser", u"Path",
                             from_utf8(application)),
            vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(FindMakerBrowserSetup(), from_utf8(application) + u"//Installer/setup")
      << "the core executable has no version";
  SetEngineProductSelector(1);
  EXPECT_EQ(FindMakerBrowserSetup(), from_utf8(application) + u"/" + stub_version_ + u"/Installer/setup");
}

TEST_F(EngineLookupTest, TheEngineLoadsOnlyFromItsFolder) {
  EXPECT_FALSE(LoadEngineLibrary(u"chrome.dll").loaded()) << "no engine folder";
  const std::string engine_folder = vq::platform::join_path(vq::platform::program_folder(), "testengine");
  env_.set(kEngineCorePathVariable, engine_folder.c_str());
  ResetEngineLookupForTesting();
  vq::platform::Module engine = LoadEngineLibrary(u"chrome.dll");
  ASSERT_TRUE(engine.loaded()) << engine.error();
  EXPECT_NE(engine.symbol("ChromeShell"), nullptr);
  EXPECT_FALSE(LoadEngineLibrary(u"chrome_child.dll").loaded());
}

TEST(HostBase, TheParentProcessIsKnown) { EXPECT_EQ(GetParentProcessId(), static_cast<uint32_t>(getppid())); }

}  // namespace
