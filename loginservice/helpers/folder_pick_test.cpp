#include "loginservice/helpers/folder_pick.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/log_capture_test_support.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"
#include "zuruva/core/lang_table.h"

namespace {

using vq::platform::FolderPickRequest;
using vq::platform::FolderPickResult;
using vq::platform::FolderPickStatus;

// Answers as told; notes each request and whether the owner (if any) was
// disabled while it was asked.
class RecordingPicker final : public vq::platform::FolderPicker {
 public:
  RecordingPicker(FolderPickResult answer, vq::win::Hwnd owner) : answer_(std::move(answer)), owner_(owner) {}
  FolderPickResult pick(const FolderPickRequest& request) override {
    seen.push_back(request);
    owner_disabled = owner_ && !vq::win::is_window_enabled(owner_);
    return answer_;
  }
  std::vector<FolderPickRequest> seen;
  bool owner_disabled = false;

 private:
  FolderPickResult answer_;
  vq::win::Hwnd owner_;
};

class FolderPickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zuruva::GlobalLangTable().Clear();
    zuruva::ParseLangTable({u"STRID_SELECT_FOLDER = Select folder", u"STRID_SELECT_FOLDER_RU_RU = Выберите папку",
                            u"STRID_SELECT_FOLDER_ZN_CN = 选择文件夹"});
  }
  void TearDown() override {
    SetFolderPicker(nullptr);
    zuruva::GlobalLangTable().Clear();
  }
  vq::win::HeadlessDesktop desktop_;  // the pick's message loop runs on it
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

TEST_F(FolderPickTest, TheChooserStartsInTheSpecialFolderModalOverTheOwner) {
  vq::win::register_class(vq::win::WndClass{0, &vq::win::def_window_proc, vq::win::Cursor{}, u"VqPickFolderOwner"});
  const vq::win::Hwnd owner =
      vq::win::create_window_ex(0, u"VqPickFolderOwner", u"", vq::win::WS_POPUP, 0, 0, 100, 100, {}, 0, nullptr);
  ASSERT_TRUE(owner);
  auto picker = std::make_unique<RecordingPicker>(FolderPickResult{FolderPickStatus::chosen, "/home/u/Chosen"}, owner);
  RecordingPicker& seen = *picker;
  EXPECT_EQ(SetFolderPicker(std::move(picker)), nullptr) << "the desktop's picker was in place";
  EXPECT_EQ(PickFolder(owner, CSIDL_PERSONAL, u"ru"), u"/home/u/Chosen");
  EXPECT_TRUE(seen.owner_disabled);
  EXPECT_TRUE(vq::win::is_window_enabled(owner));
  EXPECT_EQ(PickFolder(vq::win::Hwnd{}, CSIDL_DESKTOPDIRECTORY, u"zh-cn"), u"/home/u/Chosen");
  EXPECT_EQ(PickFolder(vq::win::Hwnd{}, 0x23, u"en"), u"/home/u/Chosen");
  ASSERT_EQ(seen.seen.size(), 3u);
  EXPECT_EQ(seen.seen[0].title, "Выберите папку");
  EXPECT_EQ(seen.seen[0].start_folder, vq::platform::documents_folder());
  EXPECT_EQ(seen.seen[1].title, "选择文件夹");
  EXPECT_EQ(seen.seen[1].start_folder, vq::platform::desktop_folder());
  EXPECT_EQ(seen.seen[2].start_folder, "") << "another special folder is the chooser's choice";
  vq::win::destroy_window(owner);
}

TEST_F(FolderPickTest, OnlyAChosenFolderIsAnswered) {
  struct Case {
    const char* name;
    FolderPickResult answer;
    const char16_t* folder;
    bool logged;
  };
  const Case cases[] = {
      {"chosen", {FolderPickStatus::chosen, "/home/u/Загрузки"}, u"/home/u/Загрузки", false},
      {"cancelled", {FolderPickStatus::cancelled, ""}, u"", false},
      {"no chooser", {FolderPickStatus::unavailable, ""}, u"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFolderPicker(std::make_unique<RecordingPicker>(c.answer, vq::win::Hwnd{}));
    const size_t mark = vq::testing::LogCapture::Mark();
    EXPECT_EQ(PickFolder(vq::win::Hwnd{}, CSIDL_PERSONAL, u"en"), c.folder);
    EXPECT_EQ(!vq::testing::LogCapture::LinesSince(mark).empty(), c.logged);
  }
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
