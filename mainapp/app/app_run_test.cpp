#include <gtest/gtest.h>
#include <pthread.h>

#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "common/app_settings.h"
#include "common/log_capture_test_support.h"
#include "mainapp/app/app_services.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "zuruva.h"

namespace {

using vq::testing::LogCapture;

std::string current_thread_name() {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

// Writes down every call, with what it saw of the program at that moment:
// the UI thread's calls in one journal, the DISK thread's (which run beside
// them) in another.
class RecordingServices final : public AppServices {
 public:
  bool InitMerrowManager() override {
    NoteDisk("disk model on " + current_thread_name());
    disk_model_started.set_value();
    return disk_model_result;
  }
  void ReleaseVdsService() override { NoteDisk("release on " + current_thread_name()); }
  void InitUserClient(const AppInfo& info, const std::u16string& path) override {
    app_info = info;
    Note("user client " + vq::text::to_utf8(path));
  }
  bool StartLoginServer() override {
    Note("login server");
    return false;
  }
  void StartUsageEvents() override { Note("usage events on"); }
  bool CreateMainWindow() override {
    // The disk model's task was posted before: wait for it, so the journal
    // does not depend on the DISK thread's pace.
    disk_model_started.get_future().wait();
    Note(std::string("main window; engine ") + (g_EngineApi.start_scan ? "loaded" : "missing") + ", queues " +
         (ThreadPool::Get(static_cast<int>(ThreadSlot::Scan)) ? "running" : "stopped"));
    if (!create_window)
      return false;
    vq::win::register_class(vq::win::WndClass{0, vq::win::def_window_proc, {}, u"RecordingMain"});
    VaultiqMainApp::GetInstance().SetMainHwnd(
        vq::win::create_window_ex(0, u"RecordingMain", u"", 0, 0, 0, 10, 10, vq::win::Hwnd{}, 0, nullptr));
    vq::win::post_quit_message(quit_code);
    return true;
  }
  void StopUsageEvents() override { Note("usage events off"); }
  void DestroyUserClient() override { Note("user client gone"); }

  std::vector<std::string> Journal() {
    std::lock_guard lock(mutex_);
    return journal_;
  }
  std::vector<std::string> DiskJournal() {
    std::lock_guard lock(mutex_);
    return disk_journal_;
  }

  bool create_window = true;
  int quit_code = 0;
  bool disk_model_result = true;
  AppInfo app_info;
  std::promise<void> disk_model_started;

 private:
  void Note(const std::string& line) {
    std::lock_guard lock(mutex_);
    journal_.push_back(line);
  }
  void NoteDisk(const std::string& line) {
    std::lock_guard lock(mutex_);
    disk_journal_.push_back(line);
  }
  std::mutex mutex_;
  std::vector<std::string> journal_;
  std::vector<std::string> disk_journal_;
};

class AppRunTest : public ::testing::Test {
 protected:
  int Run(RecordingServices& services, const AppConfig& config, std::vector<std::u16string> extra = {}) {
    std::vector<std::u16string> arguments = {vq::text::from_utf8(vq::platform::program_folder() + "/VaultiqMain")};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return VaultiqMainApp::GetInstance().Run(arguments, services, config);
  }
  // The release of the disk model may or may not reach the DISK thread
  // before the queues stop; when it does, it comes last, on that thread.
  static void ExpectDiskJournal(const std::vector<std::string>& journal, const std::vector<std::string>& first) {
    ASSERT_GE(journal.size(), first.size());
    EXPECT_EQ(std::vector<std::string>(journal.begin(), journal.begin() + first.size()), first);
    if (journal.size() > first.size()) {
      EXPECT_EQ(journal.back(), "release on DISK Thread");
      EXPECT_EQ(journal.size(), first.size() + 1);
    }
  }
  vq::win::HeadlessDesktop desktop_;
  std::string missing_server_ = vq::platform::program_folder() + "/NuvLoginServerMissing";
};

TEST_F(AppRunTest, TheWindowsQuitCodeIsTheExitCodeAndEverythingComesUpInOrder) {
  RecordingServices services;
  services.quit_code = 3;
  const size_t mark = LogCapture::Mark();
  EXPECT_EQ(Run(services, AppConfig{"", vq::text::from_utf8(missing_server_)}, {u"--logs=true", u"--from=lnk"}), 3);
  const std::vector<std::string> expected = {
      "user client " + missing_server_,
      "usage events on",
      "main window; engine loaded, queues running",
      "usage events off",
      "user client gone",
  };
  EXPECT_EQ(services.Journal(), expected);
  ExpectDiskJournal(services.DiskJournal(), {"disk model on DISK Thread"});
  EXPECT_TRUE(LogCapture::Has(mark, u"VaultiqMainApp::Run", u"LoginServer init failed"));
  EXPECT_FALSE(LogCapture::Has(mark, u"VaultiqMainApp::init", u"InitMerrowManager failed"));
  EXPECT_TRUE(VaultiqMainApp::GetInstance().IsLogsEnabled());
  EXPECT_FALSE(ThreadPool::Get(static_cast<int>(ThreadSlot::Disk)));  // stopped
  EXPECT_FALSE(VaultiqMainApp::GetInstance().GetMainHwnd());
}

TEST_F(AppRunTest, WithoutTheEngineNothingElseStartsAndTheExitCodeIsZero) {
  RecordingServices services;
  const size_t mark = LogCapture::Mark();
  EXPECT_EQ(Run(services, AppConfig{vq::platform::program_folder() + "/libKrMissing.so", u""}), 0);
  EXPECT_TRUE(services.Journal().empty());
  ExpectDiskJournal(services.DiskJournal(), {});
  const std::vector<vq::testing::LogLine> lines = LogCapture::LinesSince(mark);
  int failures = 0;
  for (const auto& line : lines) {
    if (line.message.rfind(u"InitKrLogic failed", 0) == 0) {
      ++failures;
      EXPECT_EQ(line.function, u"VaultiqMainApp::init");
      EXPECT_EQ(line.level, u"err:");
      EXPECT_EQ(line.message, u"InitKrLogic failed with error code 1");
    }
  }
  EXPECT_EQ(failures, 1);
  EXPECT_FALSE(ThreadPool::Get(static_cast<int>(ThreadSlot::Scan)));
}

TEST_F(AppRunTest, NoWindowNoLoopAndAFailingServiceIsLogged) {
  vq::platform::ScopedTempFolder temp;
  const std::string server = temp / "NuvLoginServer";
  { std::ofstream(server) << "#!/bin/sh\n"; }
  RecordingServices services;
  services.create_window = false;
  services.disk_model_result = false;
  const size_t mark = LogCapture::Mark();
  EXPECT_EQ(Run(services, AppConfig{"", vq::text::from_utf8(server)}), 0);
  EXPECT_TRUE(LogCapture::Has(mark, u"VaultiqMainApp::Run", u"LoginServer start failed"));
  EXPECT_FALSE(LogCapture::Has(mark, u"VaultiqMainApp::Run", u"LoginServer init failed"));
  EXPECT_TRUE(LogCapture::Has(mark, u"VaultiqMainApp::init", u"InitMerrowManager failed"));
  EXPECT_FALSE(LogCapture::Has(mark, u"VaultiqMainApp::Run", u"message loop running"));
}

TEST_F(AppRunTest, TheLanguageSettingPicksTheSkinFoldersAndTheLanguageCode) {
  struct Case {
    const char* name;
    uint32_t setting;
    const char16_t* code;
    const char16_t* theme;
  };
  const Case cases[] = {
      {"English", 0, u"en", u"en-US"},
      {"Chinese", 1, u"zh-cn", u"zh-CN"},
      {"Russian", 2, u"ru", u"ru-RU"},
      {"out of range", 7, u"en", u"en-US"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRegistryDword(kConfigKey, u"lang", c.setting, CurrentUserRoot());
    RecordingServices services;
    services.create_window = false;
    Run(services, AppConfig{"", vq::text::from_utf8(missing_server_)});
    EXPECT_EQ(services.app_info.appLanguage, c.code);
    EXPECT_NE(zuruva::GetThemeDir().find(c.theme), std::u16string::npos) << vq::text::to_utf8(zuruva::GetThemeDir());
    EXPECT_NE(zuruva::GetLangDir().find(c.theme), std::u16string::npos);
    EXPECT_EQ(services.app_info.appName, u"Dezud");
  }
  WriteRegistryDword(kConfigKey, u"lang", 0, CurrentUserRoot());
}

}  // namespace
