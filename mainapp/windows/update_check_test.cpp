// The update check as the update library sees it: a recording library in
// the program folder gets the arguments of each call; one without V2 gets
// none; the real library reaches the (fake) update service.
#include "mainapp/windows/update_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/app_paths.h"
#include "common/app_settings.h"
#include "mainapp/windows/main_wnd_test_support.h"
#include "platform/module/module.h"
#include "platform/text/utf.h"
#include "updateagent/testing/fake_update_service.h"

namespace {

using namespace vq::win;
using Call = std::vector<std::u16string>;

// The recording library as the test sees it: its own handle on the loaded
// library, through which it reads the calls.
class Recorder {
 public:
  explicit Recorder(const char* file)
      : module_(vq::platform::Module::load_path(vq::platform::program_module_path(file))) {
    take_ = reinterpret_cast<TakeFn>(module_.symbol("UpdateRecorderTake"));
    Take();
  }
  bool ready() const { return take_ != nullptr; }
  std::vector<Call> Take() {
    std::vector<Call> calls;
    if (take_ != nullptr)
      take_(&calls);
    return calls;
  }

 private:
  using TakeFn = void (*)(std::vector<Call>*);
  vq::platform::Module module_;
  TakeFn take_ = nullptr;
};

// Argument places in a recorded call (the export's name is 0).
enum Arg : size_t {
  kExport = 0,
  kAppName = 1,
  kAppVersion = 2,
  kSilent = 9,
  kPosition = 13,
  kThemeName = 15,
  kDisplayName = 16,
  kIconPath = 17,
  kSilentSwitch = 18,
  kEnvironment = 20,
  kInternational = 24,
  kLanguage = 25,
};

class UpdateCheckTest : public vq::testing::MainWndFixture {};

TEST_F(UpdateCheckTest, TheStartUpChecksSilentlyInTheCornerAndTheMenuCentred) {
  Recorder recorder("libUpdateAgentRecorder.so");
  ASSERT_TRUE(recorder.ready());
  Start();
  std::vector<Call> calls = recorder.Take();
  ASSERT_EQ(calls.size(), 1u);
  const Call& start = calls[0];
  ASSERT_EQ(start.size(), 26u);
  EXPECT_EQ(start[kExport], u"CheckUpdateWithAgentV2");
  EXPECT_EQ(start[kAppName], u"rudo_revavir_iziduv");
  const std::u16string version = GetFileVersionString(GetProgramFolderFile(kMainExeName));
  ASSERT_FALSE(version.empty()) << "no VaultiqMain beside the test to take the version from";
  EXPECT_EQ(start[kAppVersion], version);
  EXPECT_EQ(start[kSilent], u"1");
  EXPECT_EQ(start[kPosition], u"9");
  for (size_t unsent : {3, 4, 5, 6, 7, 8, 14, 19, 21, 22})
    EXPECT_EQ(start[unsent], u"(null)") << unsent;
  for (size_t negative : {10, 11, 12})
    EXPECT_EQ(start[negative], u"-1") << negative;
  EXPECT_EQ(start[kThemeName], u"springgreen");
  EXPECT_EQ(start[kDisplayName], u"Vaultiq");
  EXPECT_EQ(start[kIconPath], GetProgramFolderFile(u"icon.png"));
  EXPECT_EQ(start[kSilentSwitch], u"--silent");
  EXPECT_EQ(start[kEnvironment], u"(null)") << "no \"upEnvironment\"";
  EXPECT_EQ(start[23], u"(none)") << "no completion callable";
  EXPECT_EQ(start[kInternational], u"1");
  EXPECT_EQ(start[kLanguage], u"en");

  Window()->CheckUpdate(false);
  calls = recorder.Take();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0][kSilent], u"0");
  EXPECT_EQ(calls[0][kPosition], u"5");
}

TEST_F(UpdateCheckTest, TheLanguageAndEnvironmentSettingsArePassedOn) {
  Recorder recorder("libUpdateAgentRecorder.so");
  ASSERT_TRUE(LoadUpdateAgent());
  struct Case {
    int language;
    const char16_t* environment;
    const char16_t* language_code;
    const char16_t* passed_environment;
  };
  const Case cases[] = {{kLanguageChinese, u"test", u"zh-cn", u"test"},
                        {kLanguageRussian, nullptr, u"ru", u"(null)"},
                        {kLanguageEnglish, u"pre release", u"en", u"pre release"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    vq::testing::ClearWindowSettings();
    ASSERT_TRUE(WriteLanguageSetting(c.language));
    if (c.environment != nullptr) {
      ASSERT_EQ(CurrentUserRoot()->set_string(kConfigKey, kUpEnvironmentValue, c.environment),
                vq::platform::SettingsStatus::Ok);
    }
    EXPECT_TRUE(CallUpdateAgent(MakeUpdateCheckParams(true))) << "the library's answer";
    const std::vector<Call> calls = recorder.Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0][kLanguage], c.language_code);
    EXPECT_EQ(calls[0][kEnvironment], c.passed_environment);
  }
}

TEST_F(UpdateCheckTest, OnlyV2IsEverCalled) {
  Recorder recorder("libUpdateAgentRecorderNoV2.so");
  ASSERT_TRUE(recorder.ready());
  SetUpdateLibraryForTesting("libUpdateAgentRecorderNoV2.so");
  Start();
  Window()->CheckUpdate(false);
  EXPECT_TRUE(recorder.Take().empty()) << "neither CheckUpdateWithAgent nor V1 is tried";

  UpdateCheckParams domestic = MakeUpdateCheckParams(true);
  domestic.international = 0;
  SetUpdateLibraryForTesting("libUpdateAgentRecorder.so");
  Recorder with_v2("libUpdateAgentRecorder.so");
  ASSERT_TRUE(LoadUpdateAgent());
  EXPECT_FALSE(CallUpdateAgent(domestic));
  EXPECT_TRUE(with_v2.Take().empty());

  SetUpdateLibraryForTesting("libUpdateAgentMissing.so");
  EXPECT_FALSE(LoadUpdateAgent());
  EXPECT_FALSE(CallUpdateAgent(MakeUpdateCheckParams(true)));
}

// The real library, its settings pointed at a fake update service: the
// start-up check reaches the service with the program's name and version.
TEST_F(UpdateCheckTest, TheRealLibrarySendsTheStartUpRequest) {
  update_testing::FakeUpdateService service;
  ASSERT_TRUE(service.ok());
  update_testing::UpdateAgentHome home(service);
  service.AnswerWith(1, Json::Value(Json::objectValue));
  SetUpdateLibraryForTesting("");
  Start();
  std::vector<update_testing::UpdateRequest> requests;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((requests = service.Requests()).empty() && std::chrono::steady_clock::now() < deadline) {
    session_.desktop().pump_until_idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(requests.empty()) << "waited 60 s for the update request";
  EXPECT_TRUE(requests[0].signature_ok);
  EXPECT_EQ(requests[0].data["app_name"], "rudo_revavir_iziduv");
  EXPECT_EQ(requests[0].data["app_version"],
            vq::text::to_utf8(GetFileVersionString(GetProgramFolderFile(kMainExeName))));
  EXPECT_EQ(requests[0].data["silent"], 1);
}

}  // namespace
