#include "remover/uninstaller.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "common/app_settings.h"
#include "common/browser_scheme.h"
#include "install/core/desktop_entries.h"
#include "install/core/install_manifest.h"
#include "install/core/install_paths.h"
#include "install/core/setup_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "remover/remover_test_support.h"

namespace {

using vq::platform::ScopedTempFolder;
using vq::platform::SettingsStore;
namespace fs = std::filesystem;
using remover_testing::Exists;
using remover_testing::Touch;

struct Event {
  std::u16string name;
  std::u16string channel;
  bool operator==(const Event&) const = default;
};

// A product registered for an install folder outside the data folder, with
// data, desktop entries and settings, in a private folder.
class UninstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EXPECT_EQ(settings_.set_string(kAppPathsKey, u"Path", u""), vq::platform::SettingsStatus::Ok);
    Touch(temp_ / "apps/Vaultiq/VaultiqMain");
    ASSERT_TRUE(WriteInstallManifest(temp_ / "apps/Vaultiq", {"VaultiqMain"}));
    Touch(temp_ / "data/Vaultiq/Cache/VaultiqMain/RecoveryHistory.db");
    Register(temp_ / "apps/Vaultiq");
    EXPECT_EQ(settings_.set_string(kConfigKey, u"appChannel", u"site42"), vq::platform::SettingsStatus::Ok);
    EXPECT_EQ(settings_.set_dword(kConfigKey, u"lang", 2), vq::platform::SettingsStatus::Ok);
    EXPECT_EQ(settings_.set_string(u"Software\\Vaultiq", u"x", u"y"), vq::platform::SettingsStatus::Ok);
    EXPECT_EQ(settings_.set_string(u"Software\\Other", u"kept", u"yes"), vq::platform::SettingsStatus::Ok);
    fs::create_directories(temp_ / "Desktop");
    CreateShortcuts(temp_ / "apps/Vaultiq", {"Vaultiq", "Uninstall"}, temp_ / "data/applications", temp_ / "Desktop");
    Touch(temp_ / "Desktop/notes.txt");
  }

  void Register(const std::string& folder) {
    EXPECT_EQ(settings_.set_string(kAppPathsKey, u"Path", vq::text::from_utf8(folder)),
              vq::platform::SettingsStatus::Ok);
    EXPECT_EQ(settings_.set_string(kUninstallKey, u"DisplayName", u"Vaultiq"), vq::platform::SettingsStatus::Ok);
  }

  UninstallEnvironment Environment() {
    UninstallEnvironment env;
    env.user_settings = settings_;
    env.data_folder = temp_ / "data";
    env.applications_folder = temp_ / "data/applications";
    env.config_folder = temp_ / "config";
    env.desktop_folder = temp_ / "Desktop";
    env.report = [this](std::u16string_view event, std::u16string_view channel) {
      events_.push_back({std::u16string(event), std::u16string(channel)});
    };
    env.lang_string = [](const char16_t* id) {
      return std::u16string(id) == u"STRID_MERROW_NAME" ? u"Vaultiq" : u"Uninstall";
    };
    return env;
  }

  ScopedTempFolder temp_;
  SettingsStore settings_{temp_ / "settings"};
  std::vector<Event> events_;
};

TEST_F(UninstallerTest, RemovesTheProductAndReportsThreeEventsWithTheFirstChannel) {
  Uninstaller uninstaller(Environment(), nullptr);
  EXPECT_EQ(uninstaller.install_folder(), temp_ / "apps/Vaultiq");
  uninstaller.RemoverRun();

  EXPECT_FALSE(Exists(temp_ / "apps/Vaultiq"));
  EXPECT_FALSE(Exists(temp_ / "data/Vaultiq"));
  EXPECT_FALSE(Exists(temp_ / "data/applications/Vaultiq"));
  EXPECT_FALSE(Exists(temp_ / "Desktop/Vaultiq.desktop"));
  EXPECT_TRUE(Exists(temp_ / "Desktop/notes.txt"));
  for (const char16_t* key : {kUninstallKey, kAppPathsKey, u"Software\\Vaultiq", u"Software\\Corvix\\Vaultiq"}) {
    SCOPED_TRACE(vq::text::to_utf8(key));
    EXPECT_FALSE(settings_.key_exists(key));
  }
  EXPECT_TRUE(settings_.key_exists(u"Software\\Other"));
  const std::vector<Event> expected{{u"clientUninstall_view", u"site42"},
                                    {u"clientUninstall_click", u"site42"},
                                    {u"clientUninstall_finish", u"site42"}};
  EXPECT_EQ(events_, expected);
}

TEST_F(UninstallerTest, ARegisteredFolderWithoutTheInstallersMarkIsNotEmptied) {
  // The registration names the user's home-like folder, never installed into.
  Touch(temp_ / "home/Documents/thesis.odt");
  Touch(temp_ / "home/VaultiqMain");
  Register(temp_ / "home");
  Uninstaller uninstaller(Environment(), nullptr);
  uninstaller.RemoverRun();
  EXPECT_TRUE(Exists(temp_ / "home/Documents/thesis.odt"));
  EXPECT_TRUE(Exists(temp_ / "home/VaultiqMain"));
  EXPECT_FALSE(Exists(temp_ / "data/Vaultiq")) << "the other steps still run";
  EXPECT_FALSE(settings_.key_exists(kUninstallKey));
  EXPECT_EQ(events_.size(), 3u);
}

// The stop step ends the product's programs that run from the install
// folder, and only those: the same program run from elsewhere keeps going.
TEST_F(UninstallerTest, TheStopStepEndsTheInstalledProgramsOnly) {
  setup_testing::Sleeper installed(temp_ / "apps/Vaultiq/VaultiqMain");
  setup_testing::Sleeper elsewhere(temp_ / "elsewhere/VaultiqMain");
  ASSERT_TRUE(installed.running() && elsewhere.running());
  Uninstaller uninstaller(Environment(), nullptr);
  EXPECT_TRUE(uninstaller.KillProductProcesses());
  EXPECT_EQ(installed.Reap(), SIGKILL);
  EXPECT_TRUE(elsewhere.running());
}

std::string Read(const std::string& path) { return vq::platform::read_whole_file(path); }

// The account service's URL-scheme handler of the installed program goes,
// with its default; nothing else of the desktop's lists, and nothing
// through a link.
TEST_F(UninstallerTest, TheSchemeHandlerOfTheInstalledServiceGoesAndNothingElse) {
  const std::string applications = temp_ / "data/applications";
  const std::string ours = BrowserSchemeEntryText("nuvloginserver-dezud", temp_ / "apps/Vaultiq/NuvLoginServer");
  const auto write = [](const std::string& path, const std::string& text) { std::ofstream(path) << text; };
  write(applications + "/nuvloginserver-dezud.desktop", ours);
  write(applications + "/nuvloginserver-else.desktop",
        BrowserSchemeEntryText("nuvloginserver-else", "/opt/other/NuvLoginServer"));
  write(applications + "/nuvloginserver-edited.desktop",
        BrowserSchemeEntryText("nuvloginserver-edited", temp_ / "apps/Vaultiq/NuvLoginServer") + "Icon=x\n");
  write(temp_ / "canary.desktop", BrowserSchemeEntryText("nuvloginserver-link", temp_ / "apps/Vaultiq/NuvLoginServer"));
  fs::create_symlink(temp_ / "canary.desktop", applications + "/nuvloginserver-link.desktop");
  write(applications + "/other.desktop", ours);
  fs::create_directories(temp_ / "config");
  const std::string list =
      "[Added Associations]\nx-scheme-handler/nuvloginserver-dezud=nuvloginserver-dezud.desktop;\n\n"
      "[Default Applications]\nx-scheme-handler/nuvloginserver-dezud=nuvloginserver-dezud.desktop\n"
      "x-scheme-handler/nuvloginserver-else=nuvloginserver-else.desktop\ntext/html=browser.desktop\n";
  write(temp_ / "config/mimeapps.list", list);
  chmod((temp_ / "config/mimeapps.list").c_str(), 0600);

  Uninstaller uninstaller(Environment(), nullptr);
  uninstaller.RemoverRun();

  EXPECT_FALSE(Exists(applications + "/nuvloginserver-dezud.desktop"));
  for (const char* kept : {"nuvloginserver-else.desktop", "nuvloginserver-edited.desktop",
                           "nuvloginserver-link.desktop", "other.desktop"}) {
    SCOPED_TRACE(kept);
    EXPECT_TRUE(Exists(applications + "/" + kept));
  }
  EXPECT_TRUE(fs::is_symlink(applications + "/nuvloginserver-link.desktop"));
  EXPECT_NE(Read(temp_ / "canary.desktop"), "");
  EXPECT_EQ(Read(temp_ / "config/mimeapps.list"),
            "[Added Associations]\nx-scheme-handler/nuvloginserver-dezud=nuvloginserver-dezud.desktop;\n\n"
            "[Default Applications]\nx-scheme-handler/nuvloginserver-else=nuvloginserver-else.desktop\n"
            "text/html=browser.desktop\n")
      << "only our default goes";
  EXPECT_EQ(fs::status(temp_ / "config/mimeapps.list").permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(UninstallerTest, TheSchemeHandlerGoesWhenItNamesTheFolderLinksResolveToAndAListThatIsALinkStays) {
  fs::create_symlink(temp_ / "apps", temp_ / "via");
  Register(temp_ / "via/Vaultiq");
  const std::string applications = temp_ / "data/applications";
  std::ofstream(applications + "/nuvloginserver-dezud.desktop")
      << BrowserSchemeEntryText("nuvloginserver-dezud", temp_ / "apps/Vaultiq/NuvLoginServer");
  const std::string list =
      "[Default Applications]\nx-scheme-handler/nuvloginserver-dezud=nuvloginserver-dezud.desktop\n";
  std::ofstream(temp_ / "dotfiles-mimeapps.list") << list;
  fs::create_directories(temp_ / "config");
  fs::create_symlink(temp_ / "dotfiles-mimeapps.list", temp_ / "config/mimeapps.list");

  Uninstaller uninstaller(Environment(), nullptr);
  uninstaller.DeleteSchemeHandlers();
  EXPECT_FALSE(Exists(applications + "/nuvloginserver-dezud.desktop"));
  EXPECT_TRUE(fs::is_symlink(temp_ / "config/mimeapps.list"));
  EXPECT_EQ(Read(temp_ / "dotfiles-mimeapps.list"), list) << "nothing is written through a link";
}

TEST_F(UninstallerTest, TheDefaultInstallFolderIsTheDataFolder) {
  (void)settings_.delete_key(kAppPathsKey);
  Uninstaller uninstaller(Environment(), nullptr);
  EXPECT_EQ(uninstaller.install_folder(), temp_ / "data/Vaultiq");
  EXPECT_EQ(uninstaller.user_data_folder(), temp_ / "data/Vaultiq");
}

}  // namespace
