#include "updateagent/network_module.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "envelope/testing/api_test_peer.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/net/testing/test_http_server.h"
#include "platform/settings/settings_store.h"
#include "platform/text/utf.h"
#include "updateagent/statistics_report.h"
#include "updateagent/testing/fake_update_service.h"
#include "updateagent/update_service_settings.h"

namespace {

using update_interface_helper::UpdateTaskInfo;
using update_testing::FakeUpdateService;
using vq::net::testing::HttpResponse;
using vq::text::from_utf8;

struct Answer {
  unsigned int id;
  bool success;
  int kind;
  Json::Value info;
};

struct Recorder final : UpdateTaskReceiver {
  std::vector<Answer> answers;
  std::vector<std::pair<bool, std::u16string>> downloads;
  std::vector<int> file_percents;
  void OnUpdateInfo(unsigned int id, bool success, int kind, const Json::Value& info) override {
    answers.push_back({id, success, kind, info});
  }
  void OnDownloadComplete(unsigned int, bool success, const std::u16string& path) override {
    downloads.emplace_back(success, path);
  }
  void OnDownloadProgress(unsigned int, bool file_download, int percent) override {
    if (file_download)
      file_percents.push_back(percent);
  }
};

class NetworkModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.ok());
    ASSERT_TRUE(vq::http_testing::LoadNetworkLibrary());
    module_ = std::make_unique<NetworkModule>();
    module_->SetReceivers({&first_, &second_});
  }
  void TearDown() override { module_.reset(); }

  UpdateTaskInfo Task() {
    UpdateTaskInfo task;
    task.app_name = u"Vaultiq";
    task.app_version = u"1.0.0";
    task.task_id = next_id_++;
    return task;
  }
  // Sends the request and waits for its answer.
  Answer Ask(const UpdateTaskInfo& task) {
    const size_t before = first_.answers.size();
    EXPECT_TRUE(module_->RequestUpdateInfo(task));
    vq::http_testing::PumpUntil([&] { return first_.answers.size() > before; });
    return first_.answers.back();
  }

  FakeUpdateService service_;
  update_testing::UpdateAgentHome home_{service_};
  Recorder first_;
  Recorder second_;
  std::unique_ptr<NetworkModule> module_;
  unsigned int next_id_ = 5000;
};

TEST_F(NetworkModuleTest, TheRequestIsSealedSignedAndItsAnswerReachesEveryReceiver) {
  const Json::Value info = FakeUpdateService::UpgradeInfo("https://localhost/p.cab", "2.0.1", "abc");
  service_.AnswerWith(1, info);
  const Answer answer = Ask(Task());
  EXPECT_TRUE(answer.success);
  EXPECT_EQ(answer.kind, kAnswerOk);
  EXPECT_EQ(answer.info, info);
  ASSERT_EQ(second_.answers.size(), 1u);
  EXPECT_EQ(second_.answers[0].id, answer.id);

  const auto requests = service_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const update_testing::UpdateRequest& request = requests[0];
  EXPECT_EQ(request.http.method, "POST");
  EXPECT_EQ(request.http.header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_TRUE(request.signature_ok);
  Json::Value expected(Json::objectValue);
  expected["silent"] = 1;
  expected["app_name"] = "Vaultiq";
  expected["app_version"] = "1.0.0";
  EXPECT_EQ(request.data, expected);
  for (const char* name : {"arch", "m2", "mid", "rand", "sign", "skey", "system_version", "timestamp"})
    EXPECT_TRUE(request.query.count(name)) << name;
  EXPECT_FALSE(request.query.count("q"));
}

TEST_F(NetworkModuleTest, AnswersThatCannotDriveAnUpdate) {
  auto reply = [](int type, const Json::Value& info) {
    Json::Value data(Json::objectValue);
    data["ugradeInfo"] = info;
    return FakeUpdateService::Reply(type, data);
  };
  const Json::Value good = FakeUpdateService::UpgradeInfo("https://localhost/p.cab", "2.0.1", "abc");
  Json::Value no_update(Json::objectValue);
  no_update["version"] = "1.0.0";
  Json::Value bad_version = good;
  bad_version["version"] = "../../1";
  Json::Value errno_five(Json::objectValue);
  errno_five["errno"] = "5";
  errno_five["data"]["ugradeInfo"] = good;
  Json::Value no_info(Json::objectValue);
  no_info["other"] = 1;
  struct Case {
    const char* name;
    HttpResponse response;
    int kind;
  };
  const Case cases[] = {
      {"status 500", HttpResponse{500, reply(1, good)}, kAnswerNoResponse},
      {"dropped", HttpResponse{200, "", {}, HttpResponse::Mode::Drop}, kAnswerNoResponse},
      {"empty body", HttpResponse{200, ""}, kAnswerNoResponse},
      {"not JSON", HttpResponse{200, "<html>"}, kAnswerUnreadable},
      {"errno as text", HttpResponse{200, ApiTestPeer::Text(errno_five)}, kAnswerUnreadable},
      {"no ugradeInfo", HttpResponse{200, FakeUpdateService::Reply(2, no_info)}, kAnswerUnreadable},
      {"unsigned offering a package", HttpResponse{200, reply(0, good)}, kAnswerUnreadable},
      {"version that climbs", HttpResponse{200, reply(2, bad_version)}, kAnswerUnreadable},
      {"unsigned without update", HttpResponse{200, reply(0, no_update)}, kAnswerOk},
      {"signed type 2", HttpResponse{200, reply(2, good)}, kAnswerOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service_.SetAnswer([response = c.response](const update_testing::UpdateRequest&) { return response; });
    const Answer answer = Ask(Task());
    EXPECT_EQ(answer.kind, c.kind);
    EXPECT_EQ(answer.success, c.kind == kAnswerOk);
    if (!answer.success) {
      EXPECT_EQ(answer.info, Json::Value(Json::objectValue));
    }
  }
}

TEST_F(NetworkModuleTest, AnInternationalTaskPinsItsHostToTheAddressOfItsIndex) {
  service_.SetAnswer([](const update_testing::UpdateRequest&) { return HttpResponse{500, ""}; });
  UpdateTaskInfo task = Task();
  task.international = true;
  struct Case {
    int ip_index;
    const char* address;
  };
  for (const Case& c : {Case{-1, "127.0.0.1"}, Case{0, "127.0.0.2"}, Case{5, "127.0.0.7"}, Case{6, "127.0.0.1"}}) {
    SCOPED_TRACE(c.ip_index);
    task.ip_index = c.ip_index;
    Ask(task);
    EXPECT_EQ(service_.Requests().back().http.local_address, c.address);
  }
}

TEST_F(NetworkModuleTest, DownloadsLandAtThePackagePathOnlyWhenTheyArriveWhole) {
  const std::string url = service_.ServeFile("good.cab", "cabinet bytes");
  service_.server().Handle("/pkg/missing.cab", HttpResponse{404, "not here"});
  struct Case {
    const char* name;
    std::string url;
    bool success;
  };
  const Case cases[] = {
      {"whole", url, true},
      {"404", "https://localhost:" + std::to_string(service_.port()) + "/pkg/missing.cab", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateTaskInfo task = Task();
    task.download_url = from_utf8(c.url);
    task.package_path = from_utf8(home_.Path(std::string(c.name) + ".cab"));
    const size_t before = first_.downloads.size();
    ASSERT_TRUE(module_->Download(task));
    vq::http_testing::PumpUntil([&] { return first_.downloads.size() > before; });
    EXPECT_EQ(first_.downloads.back().first, c.success);
    EXPECT_EQ(first_.downloads.back().second, task.package_path);
    EXPECT_EQ(vq::platform::read_whole_file(home_.Path(std::string(c.name) + ".cab")),
              c.success ? "cabinet bytes" : "");
  }
  UpdateTaskInfo no_path = Task();
  no_path.download_url = from_utf8(url);
  EXPECT_FALSE(module_->Download(no_path));
}

// The update window closed while its package downloads: the download ends
// at once as failed, whether bytes still come or the server stalls, and no
// partial file stays beside the package's place.
TEST_F(NetworkModuleTest, ACancelledDownloadEndsFailedAndLeavesNoFile) {
  service_.server().Handle("/pkg/slow.exe",
                           HttpResponse{200, std::string(4096, 'x'), {}, HttpResponse::Mode::Stall, 1024});
  UpdateTaskInfo task = Task();
  task.download_url = from_utf8("https://localhost:" + std::to_string(service_.port()) + "/pkg/slow.exe");
  task.package_path = from_utf8(home_.Path("slow.exe.1000.download"));
  const auto files = [this] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home_.folder().path()))
      if (entry.path().filename().string().starts_with("slow.exe"))
        names.push_back(entry.path().filename());
    return names;
  };
  ASSERT_TRUE(module_->Download(task));
  // Cancelled once the transfer has taken every byte the server sent before
  // it stalled (a quarter): with nothing more to come, only the abort can end
  // it, not a refusal of the next bytes.
  vq::http_testing::PumpUntil([&] { return !first_.file_percents.empty() && first_.file_percents.back() == 25; });
  ASSERT_EQ(files().size(), 1u) << "the partial file, while it downloads";
  module_->CancelDownload(task.task_id);
  vq::http_testing::PumpUntil([&] { return !first_.downloads.empty(); });
  ASSERT_EQ(first_.downloads.size(), 1u);
  EXPECT_FALSE(first_.downloads[0].first);
  EXPECT_EQ(files(), std::vector<std::string>{});
  module_->CancelDownload(task.task_id);  // ended: nothing to stop
}

TEST_F(NetworkModuleTest, AStalledServiceGivesNoResponseAfterTheRequestTimeOut) {
  service_.SetAnswer([](const update_testing::UpdateRequest&) {
    return HttpResponse{200, "{\"errno\":0}", {}, HttpResponse::Mode::Stall, 2};
  });
  const Answer answer = Ask(Task());
  EXPECT_EQ(answer.kind, kAnswerNoResponse);
}

TEST(UpdateRequestData, ADefaultTaskSendsOnlySilentAndTheAppAndAFullOneEverything) {
  Json::Value expected(Json::objectValue);
  expected["silent"] = 1;
  expected["app_name"] = "";
  expected["app_version"] = "";
  EXPECT_EQ(NetworkModule::UpdateRequestData(UpdateTaskInfo()), expected);

  UpdateTaskInfo task;
  task.is_force = 0;
  task.silent_type = 2;
  task.last_active = 3;
  task.channel = u"c";
  task.plug_id = u"p";
  task.client_arch = u"x64";
  task.new_channel = u"n";
  task.plug_app_name = u"plug";
  task.plug_version = u"1.0";
  const Json::Value data = NetworkModule::UpdateRequestData(task);
  EXPECT_EQ(data.getMemberNames().size(), 12u);
  EXPECT_EQ(data["is_force"], 0);
  EXPECT_EQ(data["plug_app_name"], "plug");
}

TEST(DownloadTarget, NamedAfterTaskAndVersionInTheTemporaryFolder) {
  vq::platform::ScopedTempFolder temp;
  setenv("XDG_CACHE_HOME", temp.path().c_str(), 1);
  UpdateTaskInfo task;
  task.app_name = u"a/b";
  task.answer_version = u"1.2";
  task.package_kind = update_interface_helper::kPackageCab;
  EXPECT_EQ(MakeDownloadTargetPath(task), from_utf8(temp.path()) + u"/Vaultiq/tmp/Up-a_b-1.2.cab");
  task.package_kind = update_interface_helper::kPackageExe;
  task.plug_app_name = u"plug";
  EXPECT_EQ(MakeDownloadTargetPath(task), from_utf8(temp.path()) + u"/Vaultiq/tmp/Up-plug-1.2.exe");
  unsetenv("XDG_CACHE_HOME");
}

TEST(DownloadTarget, OnlyDottedNumbersAreVersions) {
  for (const char16_t* good : {u"1", u"1.2.3.4567", u"10.0"})
    EXPECT_TRUE(IsVersionText(good)) << vq::text::to_utf8(good);
  for (const char16_t* bad : {u"", u".", u"..", u"1..2", u"1.", u".1", u"1/2", u"1.2a", u"../1"})
    EXPECT_FALSE(IsVersionText(bad)) << vq::text::to_utf8(bad);
}

class StatisticsTest : public NetworkModuleTest {};

TEST_F(StatisticsTest, TheReportEscapesEveryValueAndGoesToTheEnvironmentsHost) {
  UpdateTaskInfo task;
  task.environment = u"test";
  task.action = u"cli_pkg_start_down";
  task.biz = u"a&b=c";
  task.new_channel = u"new ch";
  task.channel = u"old";
  EXPECT_TRUE(NetworkModule::ReportInstFinishSync(task));
  const auto plain = service_.statistics_server().requests();
  ASSERT_EQ(plain.size(), 1u);
  const std::string& target = plain[0].target;
  EXPECT_EQ(target.rfind("/main/v1/st/cm.gif?m2=", 0), 0u);
  EXPECT_NE(target.find("&_to=3&total=1&action=cli_pkg_start_down&e_type=upgrade&e_id="), std::string::npos);
  EXPECT_NE(target.find("&biz=a%26b%3dc&"), std::string::npos);
  EXPECT_NE(target.find("&channel=new%20ch&ochannel=old&"), std::string::npos);

  task.environment = u"pre";
  EXPECT_TRUE(NetworkModule::ReportInstFinishSync(task));
  EXPECT_EQ(service_.server().requests().back().target.rfind("/main/v1/st/cm.gif?", 0), 0u);
}

TEST_F(StatisticsTest, AReportThatCannotGoThroughIsFalse) {
  vq::net::testing::RefusingPort refusing;
  (void)vq::platform::SettingsStore::current_user().set_string(
      kUpdateAgentKey, u"StatisticsTestHost", u"localhost:" + from_utf8(std::to_string(refusing.port())));
  UpdateTaskInfo task;
  task.environment = u"test";
  EXPECT_FALSE(NetworkModule::ReportInstFinishSync(task));
}

TEST(Statistics, TheSynchronousTimeOutIsTheRecordsOrFiveSeconds) {
  UpdateTaskInfo task;
  for (const auto& [seconds, ms] : {std::pair{0, 5000L}, std::pair{-3, 5000L}, std::pair{2, 2000L}}) {
    task.report_timeout_s = seconds;
    EXPECT_EQ(ReportTimeoutMs(task), ms);
  }
}

}  // namespace
