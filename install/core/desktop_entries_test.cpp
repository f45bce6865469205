#include "install/core/desktop_entries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/folders/scoped_temp_folder_test_support.h"

namespace {

using vq::platform::read_whole_file;
using vq::platform::ScopedTempFolder;
namespace fs = std::filesystem;

TEST(DesktopEntriesTest, ExecArgumentsAreQuotedAndEscaped) {
  struct Case {
    const char* name;
    const char* argument;
    const char* exec;
  };
  const Case cases[] = {
      {"plain", "/home/u/.local/share/Vaultiq/VaultiqMain", "/home/u/.local/share/Vaultiq/VaultiqMain"},
      {"a blank", "/home/u/My Apps/VaultiqMain", "\"/home/u/My Apps/VaultiqMain\""},
      {"a quote, a dollar and a backtick", "/a\"b$c`d", "\"/a\\\"b\\$c\\`d\""},
      {"a backslash", "/a\\b", "\"/a\\\\b\""},
      {"a field-code percent", "/100%/x", "/100%%/x"},
      {"empty", "", "\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExecArgument(c.argument), c.exec);
  }
  EXPECT_EQ(EscapeDesktopValue("a\\b\nc"), "a\\\\b\\nc");
}

TEST(DesktopEntriesTest, EntryTextRunsTheProgramInItsFolder) {
  EXPECT_EQ(DesktopEntryText({"Vaultiq", "/opt/My Apps/VaultiqMain", {"--from=startmenu"}, "/opt/My Apps"}),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=Vaultiq\n"
            "Exec=\"/opt/My Apps/VaultiqMain\" --from=startmenu\n"
            "Path=/opt/My Apps\n"
            "Terminal=false\n");
  // A backslash in a quoted argument is doubled twice: once by the quoting,
  // once by the string escapes.
  EXPECT_NE(DesktopEntryText({"x", "/a\\b", {}, "/"}).find("Exec=\"/a\\\\\\\\b\"\n"), std::string::npos);
}

TEST(DesktopEntriesTest, ShortcutsGoToTheApplicationsFolderAndAnExistingDesktop) {
  ScopedTempFolder temp;
  const std::string applications = temp / "applications";
  const ShortcutNames names{"Vaultiq", "Uninstall"};
  CreateShortcuts("/opt/vq", names, applications, temp / "Desktop");
  EXPECT_TRUE(fs::exists(applications + "/Vaultiq/Vaultiq.desktop"));
  EXPECT_NE(
      read_whole_file(applications + "/Vaultiq/Vaultiq.desktop").find("Exec=/opt/vq/VaultiqMain --from=startmenu\n"),
      std::string::npos);
  EXPECT_NE(read_whole_file(applications + "/Vaultiq/Uninstall Vaultiq.desktop").find("Exec=/opt/vq/Remover\n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(temp / "Desktop")) << "a missing desktop is not made";

  fs::create_directory(temp / "Desktop");
  CreateShortcuts("/opt/vq", names, applications, temp / "Desktop");
  EXPECT_NE(read_whole_file(temp / "Desktop/Vaultiq.desktop").find("Exec=/opt/vq/VaultiqMain --from=lnk\n"),
            std::string::npos);
  struct stat st = {};
  ASSERT_EQ(stat((temp / "Desktop/Vaultiq.desktop").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  std::vector<std::string> names_there;
  for (const auto& entry : fs::directory_iterator(temp / "Desktop"))
    names_there.push_back(entry.path().filename());
  EXPECT_EQ(names_there, std::vector<std::string>{"Vaultiq.desktop"}) << "nothing left beside the entry";
}

// The menu and desktop entries show the icon the payload installed; without
// one they name none (a missing icon file would show as a broken image).
TEST(DesktopEntriesTest, EntriesShowTheInstalledIcon) {
  struct Case {
    const char* name;
    bool icon_installed;
  };
  const Case cases[] = {{"icon installed", true}, {"no icon", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempFolder temp;
    const std::string install = temp / "My Apps";
    fs::create_directories(install);
    fs::create_directory(temp / "Desktop");
    if (c.icon_installed)
      std::ofstream(install + "/icon.png") << "png";
    CreateShortcuts(install, {"Vaultiq", "Uninstall"}, temp / "applications", temp / "Desktop");
    for (const std::string& entry :
         {temp / "applications/Vaultiq/Vaultiq.desktop", temp / "applications/Vaultiq/Uninstall Vaultiq.desktop",
          temp / "Desktop/Vaultiq.desktop"}) {
      SCOPED_TRACE(entry);
      const std::string text = read_whole_file(entry);
      ASSERT_NE(text, "");
      EXPECT_EQ(text.find("\nIcon=" + install + "/icon.png\n") != std::string::npos, c.icon_installed) << text;
      EXPECT_EQ(text.find("Icon="), c.icon_installed ? text.find("\nIcon=") + 1 : std::string::npos) << text;
    }
  }
}

}  // namespace
