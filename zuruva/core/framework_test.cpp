#include "zuruva/core/framework.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/resource/resource.h"
#include "platform/text/utf.h"
#include "platform/window/headless_desktop.h"
#include "zuruva/core/dpi.h"
#include "zuruva/core/fonts.h"
#include "zuruva/core/global_styles.h"
#include "zuruva/core/lang_table.h"
#include "zuruva/core/timer_manager.h"
#include "zuruva/testing/test_support.h"

namespace zuruva {
namespace {

class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDpiStateForTesting();
    GlobalLangTable().Clear();
  }
  void TearDown() override {
    Shutdown();
    ResetDpiStateForTesting();
  }

  vq::win::HeadlessDesktop desk_{vq::win::HeadlessConfig{.dpi = 144}};
};

TEST_F(FrameworkTest, StartsFromTheLinkedSkinWithTheDesignedFolders) {
  ASSERT_EQ(SetResourceZip(uint16_t{111}, u"SKIN", ""), 0);
  EXPECT_TRUE(HasResourceZip());
  ASSERT_EQ(Init(u"resources\\", u"themes\\en-US\\default", u"lang\\en-US", 1), 0);
  EXPECT_EQ(GetThemeDir(), u"resources\\themes\\en-US\\default\\");
  EXPECT_EQ(GetLangDir(), u"resources\\lang\\en-US\\");
  EXPECT_EQ(std::u16string(GetLangString(u"STRID_OK")), u"OK");
  EXPECT_EQ(GetLangText(u"STRID_SCAN_START"), u"Start scan");
  EXPECT_EQ(GetColor(u"color_accent"), 0xFF2A6FDBu) << "global.xml came from the archive";
  EXPECT_NE(GetFont(nullptr, 100), nullptr) << "the default font is defined";
  EXPECT_EQ(GetSystemDpiScale(), 150) << "aware at 144 dpi";
  EXPECT_TRUE(TimerManager::Get().window());
  for (const char16_t* path : {u"resources\\lang\\en-US\\gdstrings.ini", u"Resources/LANG/en-us/GdStrings.INI"}) {
    SCOPED_TRACE(vq::text::to_utf8(path));
    EXPECT_TRUE(HasZipItem(path));
    EXPECT_TRUE(LoadResourceData(path).has_value());
  }
}

TEST_F(FrameworkTest, EachLanguageFolderGivesItsOwnTexts) {
  ASSERT_EQ(SetResourceZip(uint16_t{111}, u"SKIN", ""), 0);
  struct Case {
    const char16_t* folder;
    std::u16string ok;
  } cases[] = {{u"lang\\zh-CN", u"确定"}, {u"lang\\ru-RU", u"ОК"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.folder));
    GlobalLangTable().Clear();
    ASSERT_EQ(Init(u"resources\\", u"themes\\en-US\\default", c.folder, 0), 0);
    EXPECT_EQ(GetLangText(u"STRID_OK"), c.ok);
    Shutdown();
    ASSERT_EQ(SetResourceZip(uint16_t{111}, u"SKIN", ""), 0);
  }
}

TEST_F(FrameworkTest, AMissingResourceLeavesNoArchiveOpen) {
  ASSERT_EQ(SetResourceZip(uint16_t{111}, u"SKIN", ""), 0);
  EXPECT_EQ(SetResourceZip(uint16_t{112}, u"SKIN", ""), 4);
  EXPECT_FALSE(HasResourceZip()) << "the archive open before is closed too";
  EXPECT_EQ(SetResourceZip(uint16_t{111}, u"DATA", ""), 4);
  EXPECT_EQ(SetResourceZip(uint16_t{111}, nullptr, ""), 4);
}

TEST_F(FrameworkTest, AnArchiveFileOpensLikeTheLinkedOne) {
  vq::platform::ScopedTempFolder temp;
  const auto linked = vq::res::find_resource(uint16_t{111}, u"SKIN");
  ASSERT_TRUE(linked.has_value());
  std::ofstream(temp / "skin.zip", std::ios::binary)
      .write(reinterpret_cast<const char*>(linked->data()), static_cast<std::streamsize>(linked->size()));
  std::ofstream(temp / "not-a-zip") << "plain text";
  struct Case {
    const char* name;
    std::string path;
    int result;
  };
  const Case cases[] = {
      {"the skin's archive", temp / "skin.zip", 0},
      {"a file that is no archive", temp / "not-a-zip", 4},
      {"a missing file", temp / "missing.zip", 4},
      {"a folder", temp.path(), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(SetResourceZip(uint16_t{111}, u"SKIN", ""), 0);
    EXPECT_EQ(SetResourceZipFile(c.path, ""), c.result);
    EXPECT_EQ(HasResourceZip(), c.result == 0) << "the archive open before is closed either way";
    EXPECT_EQ(HasZipItem(u"resources\\lang\\en-US\\gdstrings.ini"), c.result == 0);
  }
}

TEST_F(FrameworkTest, ArchiveLookupsNeverReadTheDisk) {
  const std::u16string on_disk = vq::text::from_utf8(testing::TestSkinDir() + "/resources/lang/en-US/gdstrings.ini");
  EXPECT_FALSE(LoadResourceData(on_disk.c_str()).has_value()) << "no archive open";
  EXPECT_FALSE(HasZipItem(on_disk.c_str()));
  EXPECT_FALSE(LoadResourceData(nullptr).has_value());
}

TEST_F(FrameworkTest, WithoutAnArchiveTheSkinComesFromADiskFolder) {
  const std::u16string root = vq::text::from_utf8(testing::TestSkinDir() + "/resources/");
  ASSERT_EQ(Init(root.c_str(), u"themes\\ru-RU\\default", u"lang\\ru-RU", 0), 0);
  EXPECT_EQ(GetLangText(u"STRID_CANCEL"), u"Отмена");
  EXPECT_EQ(GetColor(u"color_shadow"), 0x26000000u);
  EXPECT_EQ(GetSystemDpiScale(), 100) << "not aware: the system scale stays 100";
  EXPECT_EQ(GetMonitorDpiScale(), 150) << "while the display's scale is still known";
}

TEST_F(FrameworkTest, WithAnArchiveOpenTheLanguageFileOnDiskIsNotUsed) {
  ASSERT_EQ(SetResourceZip(uint16_t{111}, u"SKIN", ""), 0);
  const std::u16string root = vq::text::from_utf8(testing::TestSkinDir() + "/resources/");
  ASSERT_EQ(Init(root.c_str(), u"themes\\en-US\\default", u"lang\\en-US", 0), 0);
  EXPECT_EQ(GlobalLangTable().size(), 0u);
  EXPECT_EQ(GetLangText(u"STRID_OK"), u"");
}

TEST_F(FrameworkTest, InitRefusesNullPathsAndShutdownKeepsTextsAndColours) {
  EXPECT_EQ(Init(nullptr, u"t", u"l", 0), 1);
  EXPECT_EQ(Init(u"r", nullptr, u"l", 0), 1);
  EXPECT_EQ(Init(u"r", u"t", nullptr, 0), 1);
  EXPECT_FALSE(TimerManager::Get().window()) << "nothing started";
  ASSERT_EQ(SetResourceZip(uint16_t{111}, u"SKIN", ""), 0);
  ASSERT_EQ(Init(u"resources/", u"themes/zh-CN/default/", u"lang/zh-CN/", 0), 0);
  EXPECT_EQ(GetThemeDir(), u"resources/themes/zh-CN/default/") << "no extra separator";
  EXPECT_EQ(Shutdown(), 0);
  EXPECT_FALSE(HasResourceZip());
  EXPECT_FALSE(TimerManager::Get().window());
  EXPECT_EQ(GetFont(u"title", 100), nullptr) << "fonts are dropped";
  EXPECT_EQ(GetLangText(u"STRID_OK"), u"确定") << "the language table stays";
  EXPECT_EQ(GetColor(u"color_text"), 0xFF333333u) << "colours stay";
}

}  // namespace
}  // namespace zuruva
