#include "loginservice/helpers/folder_pick.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/log_capture_test_support.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "zuruva/core/lang_table.h"

namespace {

class RecordingChooser final : public FolderChooser {
 public:
  explicit RecordingChooser(std::vector<FolderChoice>* seen) : seen_(seen) {}
  std::u16string Choose(const FolderChoice& choice) override {
    seen_->push_back(choice);
    return u"/home/u/Chosen";
  }

 private:
  std::vector<FolderChoice>* seen_;
};

class FolderPickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zuruva::GlobalLangTable().Clear();
    zuruva::ParseLangTable({u"STRID_SELECT_FOLDER = Select folder", u"STRID_SELECT_FOLDER_RU_RU = Выберите папку",
                            u"STRID_SELECT_FOLDER_ZN_CN = 选择文件夹"});
  }
  void TearDown() override {
    SetFolderChooser(nullptr);
    zuruva::GlobalLangTable().Clear();
  }
};

TEST_F(FolderPickTest, TheTitleIsInTheAskingApplicationsLanguage) {
  struct Case {
    const char16_t* language;
    const char16_t* title;
  };
  const Case cases[] = {
      {u"en", u"Select folder"}, {u"ru", u"Выберите папку"}, {u"ZH-CN", u"选择文件夹"},
      {u"de", u"Select folder"}, {u"", u"Select folder"},    {u"xx", u"Select folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.language));
    EXPECT_EQ(PickFolderTitle(c.language), c.title);
  }
  zuruva::GlobalLangTable().Clear();
  EXPECT_EQ(PickFolderTitle(u"ru"), u"Select folder") << "without a skin";
}

TEST_F(FolderPickTest, TheChooserStartsInTheSpecialFolderWithTheOwner) {
  std::vector<FolderChoice> seen;
  SetFolderChooser(std::make_unique<RecordingChooser>(&seen));
  EXPECT_EQ(PickFolder(vq::win::Hwnd{42}, CSIDL_PERSONAL, u"ru"), u"/home/u/Chosen");
  EXPECT_EQ(PickFolder(vq::win::Hwnd{}, 0x23, u"en"), u"/home/u/Chosen");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].title, u"Выберите папку");
  EXPECT_EQ(seen[0].start_folder, vq::text::from_utf8(vq::platform::documents_folder()));
  EXPECT_EQ(seen[0].owner, vq::win::Hwnd{42});
  EXPECT_EQ(seen[1].start_folder, u"") << "another special folder is the chooser's choice";
}

TEST_F(FolderPickTest, WithoutAChooserNothingIsChosen) {
  const size_t mark = vq::testing::LogCapture::Mark();
  EXPECT_EQ(PickFolder(vq::win::Hwnd{}, CSIDL_PERSONAL, u"en"), u"");
  EXPECT_FALSE(vq::testing::LogCapture::LinesSince(mark).empty());
}

TEST(LanguageTextSuffix, EachApplicationLanguageHasItsSuffix) {
  struct Case {
    const char16_t* code;
    const char16_t* suffix;
  };
  const Case cases[] = {
      {u"en", u""},          {u"ru", u"_RU_RU"}, {u"zh-cn", u"_ZN_CN"}, {u"ZH-CN", u"_ZN_CN"},
      {u"zh-tw", u"_ZH_TW"}, {u"es", u"_ES"},    {u"fr", u"_FR"},       {u"it", u"_IT"},
      {u"pl", u"_PL"},       {u"pt", u"_PT"},    {u"tr", u"_TR"},       {u"vi", u"_VI"},
      {u"de", u"_DE"},       {u"ja", u"_JP"},    {u"hi", u"_HI"},       {u"ar", u"_AR"},
      {u"ko", u"_KO"},       {u"", u""},         {u"xx", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.code));
    EXPECT_EQ(LanguageTextSuffix(c.code), c.suffix);
  }
}

}  // namespace
