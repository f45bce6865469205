// The "zuruva.ini" switch: the program's own section, overridden by "*".
#include "zuruva/automation/automation_switch.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/folders/scoped_temp_folder_test_support.h"

namespace zuruva {
namespace {

TEST(AutomationSwitchTest, TheStarSectionOverridesTheProgramsOwn) {
  const struct {
    const char* label;
    const char* ini;
    bool on;
  } cases[] = {
      {"empty file", "", false},
      {"own section on", "[vaultiq]\nuiautomation=1\n", true},
      {"own section, name in other case", "[VaultIQ]\nUIAutomation=2\n", true},
      {"own section off", "[vaultiq]\nuiautomation=0\n", false},
      {"another program's section", "[setup]\nuiautomation=1\n", false},
      {"star on", "[*]\nuiautomation=1\n", true},
      {"star off overrides own on", "[vaultiq]\nuiautomation=1\n[*]\nuiautomation=0\n", false},
      {"star on overrides own off", "[vaultiq]\nuiautomation=0\n[*]\nuiautomation=1\n", true},
      {"star without the key keeps own", "[vaultiq]\nuiautomation=1\n[*]\nother=0\n", true},
      {"not a number", "[vaultiq]\nuiautomation=yes\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ReadUiAutomationSwitch(vq::platform::IniFile::parse(c.ini), u"vaultiq"), c.on);
  }
}

TEST(AutomationSwitchTest, TheFileLiesBesideTheProgram) {
  vq::platform::ScopedTempFolder folder;
  const std::string program = folder / "vaultiq";
  EXPECT_FALSE(ReadUiAutomationSwitchBeside(program)) << "no file";
  std::ofstream(folder / "zuruva.ini") << "[vaultiq]\r\nuiautomation=1\r\n";
  EXPECT_TRUE(ReadUiAutomationSwitchBeside(program));
  EXPECT_FALSE(ReadUiAutomationSwitchBeside(folder / "setup")) << "another program's name";
  std::filesystem::create_directory(folder / "sub");
  EXPECT_FALSE(ReadUiAutomationSwitchBeside(folder / "sub/vaultiq")) << "another folder";
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  EXPECT_FALSE(ReadUiAutomationSwitchBeside("vaultiq")) << "not from the working folder";
  std::filesystem::current_path(was);
}

TEST(AutomationSwitchTest, IsReadOnceAndStaysTheSame) {
  // No "zuruva.ini" lies beside the test program.
  SetUiAutomationSwitchForTesting(std::nullopt);
  EXPECT_FALSE(IsUiAutomationOn());
  SetUiAutomationSwitchForTesting(true);
  EXPECT_TRUE(IsUiAutomationOn());
  EXPECT_TRUE(IsUiAutomationOn());
  SetUiAutomationSwitchForTesting(std::nullopt);
}

}  // namespace
}  // namespace zuruva
