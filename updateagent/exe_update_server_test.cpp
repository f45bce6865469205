#include "updateagent/exe_update_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "common/app_paths.h"
#include "platform/base64/base64.h"
#include "platform/folders/folders.h"
#include "platform/ipc/named_lock.h"
#include "platform/text/utf.h"
#include "updateagent/network_module.h"
#include "updateagent/testing/cab_fixtures.h"
#include "updateagent/testing/fake_network.h"
#include "updateagent/testing/fake_update_service.h"
#include "updateagent/update_helpers.h"

namespace {

using namespace update_testing;
using update_interface_helper::UpdateTaskInfo;
using vq::text::from_utf8;
using vq::text::to_utf8;
using vq::win::Hwnd;

struct CopyData {
  uint64_t window;
  uintptr_t dw_data;
  std::string bytes;
};

struct Start {
  std::string path;
  std::string parameters;
};

class ExeUpdateServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<ExeUpdateServer>(
        &network_,
        [this](Hwnd window, uintptr_t dw_data, std::span<const uint8_t> bytes, uint32_t) {
          copies_.push_back({window.value, dw_data, std::string(bytes.begin(), bytes.end())});
          return true;
        },
        [this](const std::u16string& path, const std::u16string& parameters) {
          starts_.push_back({to_utf8(path), to_utf8(parameters)});
          return start_works_;
        });
  }

  UpdateTaskInfo Task() {
    UpdateTaskInfo task;
    task.app_name = u"Vaultiq";
    task.plug_app_name = u"exetest-" + from_utf8(std::to_string(::getpid()));
    task.install_params = u"--from=update";
    task.event_callback = [this](unsigned int id, const char16_t* event) {
      events_.push_back(std::to_string(id) + " " + to_utf8(event ? event : u"(null)"));
    };
    return task;
  }
  std::string Event(unsigned int id, const char* name) { return std::to_string(id) + " " + name; }

  // A signed package (a copy of a binary with a version note) and the
  // answer that offers it.
  Json::Value Offer(Signer signer = Signer::kPublisher) {
    package_ = home_.Path("offer.bin");
    std::filesystem::copy_file(vq::platform::program_folder() + "/libZelBase.so", package_,
                               std::filesystem::copy_options::overwrite_existing);
    const std::string signature = home_.Path("offer.sig");
    EXPECT_TRUE(SignDetached(package_, signature, signer));
    Json::Value offer = FakeUpdateService::UpgradeInfo("https://localhost/pkg/offer", Version(), FileMd5(package_));
    offer["verSha256"] = to_utf8(update_helpers::FileSha256Hex(from_utf8(package_)));
    offer["pkgSignature"] = vq::platform::base64_encode(vq::platform::read_whole_file(signature));
    offer["isSilent"] = "1";
    offer["extParam"] = "";
    return offer;
  }
  std::string Version() { return to_utf8(GetFileVersionString(from_utf8(package_))); }
  // Where the task's package goes.
  std::string Target() {
    UpdateTaskInfo probe = Task();
    probe.answer_version = from_utf8(Version());
    return to_utf8(MakeDownloadTargetPath(probe));
  }
  // The package files and downloads in the temporary folder.
  std::vector<std::string> Packages() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(vq::platform::private_temp_folder())) {
      if (entry.path().filename().string().starts_with("Up-"))
        names.push_back(entry.path().filename());
    }
    return names;
  }
  // The download the network was last asked for arrives with `bytes`
  // (the offered package when empty).
  void Deliver(unsigned int id, const std::string& bytes = "") {
    const std::string file = to_utf8(network_.downloads.back().package_path);
    if (bytes.empty())
      std::filesystem::copy_file(package_, file, std::filesystem::copy_options::overwrite_existing);
    else
      std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    server_->OnDownloadComplete(id, true, from_utf8(file));
  }

  FakeUpdateService service_;
  UpdateAgentHome home_{service_};
  FakeNetwork network_;
  std::vector<CopyData> copies_;
  std::vector<Start> starts_;
  std::vector<std::string> events_;
  bool start_works_ = true;
  std::unique_ptr<ExeUpdateServer> server_;
  std::string package_;
};

TEST_F(ExeUpdateServerTest, AnswersReachCopyDataAndCallbackCallers) {
  Json::Value answer;
  answer["version"] = "2.0.1";
  const std::string styled = Json::StyledWriter().write(answer);
  struct Case {
    const char* name;
    bool window;
    bool success;
    bool cancel;
    std::string copied;    // "-" when no copy is expected
    std::string callback;  // "-" when no call is expected
  };
  const Case cases[] = {
      {"copy-data answer", true, true, false, styled + '\0', "-"},
      {"copy-data failure: one zero byte", true, false, false, std::string(1, '\0'), "-"},
      {"callback answer", false, true, false, "-", styled},
      {"callback failure: null text", false, false, false, "-", "(null)"},
      {"cancelled callback: no call", false, true, true, "-", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    copies_.clear();
    std::vector<std::string> results;
    UpdateTaskInfo task = Task();
    if (c.window) {
      task.caller_window = Hwnd{0x77};
      task.caller_message = 0x1402;
    } else {
      task.result_callback = [&results](unsigned int, const char16_t* text) {
        results.push_back(text ? to_utf8(text) : "(null)");
      };
      task.state = 1;
    }
    const unsigned int id = server_->CheckUpdateWithCallback(task);
    ASSERT_GE(id, 1000u);
    EXPECT_FALSE(server_->CheckUpdateNoUI(task)) << "one task per name";
    if (c.cancel) {
      EXPECT_TRUE(server_->CancelCallbackTask(id));
    }
    server_->OnUpdateInfo(id, c.success, c.success ? kAnswerOk : kAnswerUnreadable, c.success ? answer : Json::Value());
    if (c.copied == "-") {
      EXPECT_TRUE(copies_.empty());
    } else {
      ASSERT_EQ(copies_.size(), 1u);
      EXPECT_EQ(copies_[0].window, 0x77u);
      EXPECT_EQ(copies_[0].dw_data, 0x1402u);
      EXPECT_EQ(copies_[0].bytes, c.copied);
    }
    EXPECT_EQ(results, c.callback == "-" ? std::vector<std::string>{} : std::vector<std::string>{c.callback});
    EXPECT_EQ(server_->TaskForTesting(id), nullptr);
    EXPECT_FALSE(vq::platform::NamedLock::is_held(task.plug_app_name)) << "the name is free again";
  }
  EXPECT_TRUE(events_.empty());
}

TEST_F(ExeUpdateServerTest, ANoUiTaskThatGetsNoAnswerEndsWithTerminateError) {
  UpdateTaskInfo task = Task();
  task.international = true;
  ASSERT_TRUE(server_->CheckUpdateNoUI(task));
  const unsigned int id = network_.requests.back().task_id;
  // The service cannot be reached: unpinned, each pinned address, unpinned.
  std::vector<int> pins;
  while (server_->TaskForTesting(id)) {
    pins.push_back(network_.requests.back().ip_index);
    server_->OnUpdateInfo(id, false, kAnswerNoResponse, Json::Value());
  }
  EXPECT_EQ(pins, (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(events_, std::vector<std::string>{Event(id, "terminate_error")});
}

TEST_F(ExeUpdateServerTest, APackageStartsOnlyWhenEveryCheckPasses) {
  struct Case {
    const char* name;
    std::function<void(Json::Value&)> change;
    Signer signer;
    bool starts;
  };
  const Case cases[] = {
      {"all checks pass", [](Json::Value&) {}, Signer::kPublisher, true},
      {"another version", [](Json::Value& a) { a["version"] = "9.9.9.9"; }, Signer::kPublisher, false},
      {"another SHA-256", [](Json::Value& a) { a["verSha256"] = std::string(64, '0'); }, Signer::kPublisher, false},
      {"no SHA-256, an MD5 only", [](Json::Value& a) { a.removeMember("verSha256"); }, Signer::kPublisher, false},
      {"another MD5", [](Json::Value& a) { a["verMd5"] = std::string(32, '0'); }, Signer::kPublisher, false},
      {"the digests in capitals",
       [](Json::Value& a) {
         for (const char* key : {"verSha256", "verMd5"}) {
           std::string digest = a[key].asString();
           std::transform(digest.begin(), digest.end(), digest.begin(),
                          [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
           a[key] = digest;
         }
       },
       Signer::kPublisher, true},
      {"no signature", [](Json::Value& a) { a.removeMember("pkgSignature"); }, Signer::kPublisher, false},
      {"a signature of another package", [](Json::Value& a) { a["pkgSignature"] = "MAA="; }, Signer::kPublisher, false},
      {"signed by someone else", [](Json::Value&) {}, Signer::kOtherName, false},
      {"signed outside the authority", [](Json::Value&) {}, Signer::kSelfSigned, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    starts_.clear();
    std::filesystem::remove(Target());  // the package the row before started
    Json::Value offer = Offer(c.signer);
    c.change(offer);
    UpdateTaskInfo task = Task();
    task.silent_switch = u"/S";
    ASSERT_TRUE(server_->CheckUpdateNoUI(task));
    const unsigned int id = network_.requests.back().task_id;
    server_->OnUpdateInfo(id, true, kAnswerOk, offer);
    ASSERT_EQ(network_.downloads.back().task_id, id);
    Deliver(id);
    if (c.starts) {
      ASSERT_EQ(starts_.size(), 1u);
      EXPECT_EQ(starts_[0].path, Target());
      EXPECT_EQ(starts_[0].parameters, "--from=update /S");
      EXPECT_EQ(events_, (std::vector<std::string>{Event(id, "download_success"), Event(id, "success")}));
    } else {
      EXPECT_TRUE(starts_.empty());
      EXPECT_EQ(events_, std::vector<std::string>{Event(id, "terminate_error")});
      EXPECT_EQ(Packages(), std::vector<std::string>{}) << "a package that fails is deleted";
    }
    EXPECT_EQ(server_->TaskForTesting(id), nullptr);
  }
}

TEST_F(ExeUpdateServerTest, APackageThatDoesNotStartIsNoSuccess) {
  start_works_ = false;
  const Json::Value offer = Offer();
  ASSERT_TRUE(server_->CheckUpdateNoUI(Task()));
  const unsigned int id = network_.requests.back().task_id;
  server_->OnUpdateInfo(id, true, kAnswerOk, offer);
  Deliver(id);
  EXPECT_EQ(starts_.size(), 1u);
  EXPECT_EQ(events_, (std::vector<std::string>{Event(id, "download_success"), Event(id, "terminate_error")}));
}

TEST_F(ExeUpdateServerTest, AValidPackageAlreadyThereStartsWithoutADownload) {
  const Json::Value offer = Offer();
  std::filesystem::copy_file(package_, Target(), std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(server_->CheckUpdateNoUI(Task()));
  const unsigned int id = network_.requests.back().task_id;
  server_->OnUpdateInfo(id, true, kAnswerOk, offer);
  EXPECT_TRUE(network_.downloads.empty());
  EXPECT_EQ(starts_.size(), 1u);
  EXPECT_EQ(events_, std::vector<std::string>{Event(id, "success")});
  EXPECT_EQ(server_->TaskForTesting(id), nullptr);
}

TEST_F(ExeUpdateServerTest, ALateDownloadNeverReplacesThePackageALaterTaskStarted) {
  const Json::Value offer = Offer();
  ASSERT_TRUE(server_->CheckUpdateNoUI(Task()));
  const unsigned int first = network_.requests.back().task_id;
  server_->OnUpdateInfo(first, true, kAnswerOk, offer);
  const UpdateTaskInfo first_download = network_.downloads.back();
  EXPECT_NE(to_utf8(first_download.package_path), Target()) << "downloads go to a file of the task's own";
  EXPECT_TRUE(server_->StartDownload(*server_->TaskForTesting(first)));
  EXPECT_EQ(network_.downloads.size(), 1u) << "one download a task";
  server_->RemoveTask(first_download);  // its window was closed while it downloaded
  EXPECT_EQ(network_.cancelled, std::vector<unsigned int>{first}) << "nobody takes it: it stops";

  ASSERT_TRUE(server_->CheckUpdateNoUI(Task()));
  const unsigned int second = network_.requests.back().task_id;
  server_->OnUpdateInfo(second, true, kAnswerOk, offer);
  ASSERT_EQ(network_.downloads.back().task_id, second);
  Deliver(second);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].path, Target());

  // The first task's download ends now, with other bytes.
  std::ofstream(to_utf8(first_download.package_path), std::ios::binary) << "late bytes";
  server_->OnDownloadComplete(first, true, first_download.package_path);
  EXPECT_EQ(vq::platform::read_whole_file(Target()), vq::platform::read_whole_file(package_))
      << "the started package stays as it was";
  EXPECT_FALSE(std::filesystem::exists(to_utf8(first_download.package_path))) << "nobody takes it";
  EXPECT_EQ(starts_.size(), 1u);
  EXPECT_EQ(events_, (std::vector<std::string>{Event(second, "download_success"), Event(second, "success")}));
  EXPECT_FALSE(server_->StartDownload(first_download)) << "an ended task downloads nothing";
  EXPECT_EQ(network_.cancelled, std::vector<unsigned int>{first}) << "a download that arrived is not stopped";
}

// What a run that ended mid-download left (killed, quit, closed) goes at the
// task name's next check: partial files and untaken downloads of any
// version; packages and other tasks' files stay.
TEST_F(ExeUpdateServerTest, TheNextCheckRemovesWhatEarlierDownloadsLeft) {
  UpdateTaskInfo probe = Task();
  probe.package_kind = update_interface_helper::kPackageExe;
  probe.answer_version = u"2.0.1";
  const std::string package = to_utf8(MakeDownloadTargetPath(probe));
  probe.answer_version = u"1.9";
  const std::string older = to_utf8(MakeDownloadTargetPath(probe));
  UpdateTaskInfo other = probe;
  other.plug_app_name += u"-other";
  const std::string others = to_utf8(MakeDownloadTargetPath(other));
  struct Case {
    std::string path;
    bool left;
  };
  const Case cases[] = {
      {package + ".1004.download.Ab3xYz.part", false},
      {package + ".1004.download", false},
      {older + ".1001.download.q1W2e3.part", false},
      {package + ".q1W2e3.part", false},
      {package, true},
      {older, true},
      {package + ".1004.download.kept", true},
      {package + ".x1.download", true},
      {others + ".1004.download.Ab3xYz.part", true},
      {others + ".1004.download", true},
  };
  for (const Case& c : cases)
    std::ofstream(c.path) << "bytes";
  ASSERT_TRUE(server_->CheckUpdateNoUI(Task()));
  for (const Case& c : cases)
    EXPECT_EQ(std::filesystem::exists(c.path), c.left) << c.path;
}

TEST_F(ExeUpdateServerTest, AnAnswerWithoutAPackageEndsTheTaskQuietly) {
  ASSERT_TRUE(server_->CheckUpdateNoUI(Task()));
  const unsigned int id = network_.requests.back().task_id;
  Json::Value answer;
  answer["version"] = "1.0.0.1";
  server_->OnUpdateInfo(id, true, kAnswerOk, answer);
  EXPECT_TRUE(network_.downloads.empty());
  EXPECT_TRUE(starts_.empty());
  EXPECT_EQ(server_->TaskForTesting(id), nullptr);
}

TEST(TakeUpdateAnswerTest, TextsTakeNumbersAndFlagsTakeStrings) {
  Json::Value answer;
  answer["version"] = 7;
  answer["downloadUrl"] = "https://x/y";
  answer["isSilent"] = "0";
  answer["isForce"] = 1;
  answer["versionDesc"] = Json::Value(Json::arrayValue);
  answer["versionDesc"].append("first");
  answer["extParam"] = Json::Value(Json::objectValue);  // unusable: unchanged
  UpdateTaskInfo task;
  task.ext_param = u"kept";
  TakeUpdateAnswer(answer, &task);
  EXPECT_EQ(task.answer_version, u"7");
  EXPECT_EQ(task.download_url, u"https://x/y");
  EXPECT_EQ(task.answer_is_silent, 0);
  EXPECT_EQ(task.answer_is_force, 1);
  EXPECT_EQ(task.version_desc, std::vector<std::u16string>{u"first"});
  EXPECT_EQ(task.ext_param, u"kept");
  Json::Value missing;
  missing["version"] = "1";
  UpdateTaskInfo defaults;
  TakeUpdateAnswer(missing, &defaults);
  EXPECT_EQ(defaults.answer_is_silent, 1) << "a missing isSilent keeps the default";
}

}  // namespace
