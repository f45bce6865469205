#include "updateagent/cab_update_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "http/http_test_support.h"
#include "platform/clock/clock.h"
#include "platform/folders/folders.h"
#include "platform/ipc/named_lock.h"
#include "platform/settings/settings_store.h"
#include "platform/text/utf.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "updateagent/network_module.h"
#include "updateagent/testing/cab_fixtures.h"
#include "updateagent/testing/fake_network.h"
#include "updateagent/testing/fake_update_service.h"

namespace {

using namespace update_testing;
using update_interface_helper::UpdateTaskInfo;
using vq::text::from_utf8;
using vq::text::to_utf8;
using vq::win::Hwnd;

constexpr char16_t kRecordKey[] = u"Software\\Vaultiq\\CabTest";

struct Post {
  uint64_t window;
  uint32_t message;
  unsigned int task_id;
  int stage;
  int value;
  std::string Text() const { return std::to_string(stage) + ":" + std::to_string(value); }
};

class CabUpdateServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vq::platform::set_clock(&clock_);
    server_ = std::make_unique<CabUpdateServer>(
        &network_, [this](Hwnd w, uint32_t m, vq::win::WParam wp, vq::win::LParam lp) {
          std::lock_guard lock(mu_);
          posts_.push_back({w.value, m, static_cast<unsigned int>(wp), static_cast<int>(lp & 0xFFFF),
                            static_cast<int>(static_cast<uint32_t>(lp) >> 16)});
          return true;
        });
  }
  void TearDown() override {
    server_.reset();
    vq::platform::set_clock(nullptr);
  }

  UpdateTaskInfo Task(uint64_t window = 0x51, int message = 0x4321) {
    UpdateTaskInfo task;
    task.app_name = u"Vaultiq";
    task.plug_app_name = u"cabtest-" + from_utf8(std::to_string(::getpid()));
    task.caller_window = Hwnd{window};
    task.caller_message = message;
    task.unpack_folder = from_utf8(home_.Path("components"));
    task.package_kind = update_interface_helper::kPackageCab;
    task.reg_root = 2;
    task.reg_key = kRecordKey;
    task.reg_version_value = u"ver";
    task.reg_path_value = u"path";
    return task;
  }
  std::vector<std::string> Stages(uint64_t window = 0x51) {
    std::lock_guard lock(mu_);
    std::vector<std::string> stages;
    for (const Post& post : posts_) {
      if (post.window == window)
        stages.push_back(post.Text());
    }
    return stages;
  }
  // Pumps until `window` got the final stage 4 post, or the task ended
  // otherwise.
  void PumpUntilStage(const std::string& text, uint64_t window = 0x51) {
    vq::http_testing::PumpUntil([&] {
      const auto stages = Stages(window);
      return std::find(stages.begin(), stages.end(), text) != stages.end();
    });
  }
  // A signed package of the members at the place the task's download goes;
  // the answer that offers it.
  Json::Value Offer(const std::vector<CabMember>& members, const std::string& version = "2.0.1",
                    Signer signer = Signer::kPublisher) {
    package_ = MakeSignedCabinet(home_.Path(""), "offer.cab", members, signer);
    EXPECT_FALSE(package_.empty());
    return FakeUpdateService::UpgradeInfo("https://localhost/x.cab", version, FileMd5(package_));
  }
  void Deliver(unsigned int id, const std::string& version = "2.0.1") {
    UpdateTaskInfo probe = Task();
    probe.answer_version = from_utf8(version);
    const std::string target = to_utf8(MakeDownloadTargetPath(probe));
    ASSERT_TRUE(WriteFileText(target, vq::platform::read_whole_file(package_)));
    server_->OnDownloadComplete(id, true, from_utf8(target));
  }
  std::u16string Recorded(const char16_t* name) {
    std::u16string value;
    (void)vq::platform::SettingsStore::current_user().get_string(kRecordKey, name, &value);
    return value;
  }

  FakeUpdateService service_;
  UpdateAgentHome home_{service_};
  vq::platform::ManualClock clock_{std::chrono::milliseconds(1000)};
  FakeNetwork network_;
  std::mutex mu_;
  std::vector<Post> posts_;
  std::unique_ptr<CabUpdateServer> server_;
  std::string package_;
};

TEST_F(CabUpdateServerTest, StagesArriveInOrderThinnedAndTheVersionIsRecorded) {
  const UpdateTaskInfo task = Task();
  const unsigned int id = server_->CheckCabUpdate(task);
  ASSERT_GE(id, 1000u);
  ASSERT_EQ(network_.requests.size(), 1u);
  EXPECT_EQ(network_.requests[0].task_id, id);

  server_->OnUpdateInfo(id, true, kAnswerOk, Offer({{"a.txt", "alpha"}, {"lib/b.so", "beta"}}));
  ASSERT_EQ(network_.downloads.size(), 1u);
  for (const auto& [step_ms, percent] : {std::pair{0, 10}, {100, 20}, {400, 30}, {100, 40}}) {
    clock_.advance(std::chrono::milliseconds(step_ms));
    server_->OnDownloadProgress(id, true, percent);
  }
  server_->OnDownloadProgress(id, false, 99);  // the request's own progress
  Deliver(id);
  PumpUntilStage("4:200");

  // Unpack progress within one instant: only the first passes.
  EXPECT_EQ(Stages(), (std::vector<std::string>{"1:200", "2:10", "2:30", "2:200", "3:200", "4:0", "4:200"}));
  EXPECT_EQ(posts_[0].message, 0x4321u);
  EXPECT_EQ(posts_[0].task_id, id);
  const std::string folder = home_.Path("components/2.0.1");
  EXPECT_EQ(vq::platform::read_whole_file(folder + "/a.txt"), "alpha");
  EXPECT_EQ(vq::platform::read_whole_file(folder + "/lib/b.so"), "beta");
  EXPECT_EQ(Recorded(u"ver"), u"2.0.1");
  EXPECT_EQ(Recorded(u"path"), from_utf8(folder));
  EXPECT_FALSE(server_->HasTaskForTesting(id));
  EXPECT_FALSE(vq::platform::NamedLock::is_held(GetTaskName(task)));
}

TEST_F(CabUpdateServerTest, AValidPackageAlreadyOnDiskSkipsDownloadAndCheck) {
  const Json::Value offer = Offer({{"a.txt", "alpha"}});
  UpdateTaskInfo probe = Task();
  probe.answer_version = u"2.0.1";
  ASSERT_TRUE(WriteFileText(to_utf8(MakeDownloadTargetPath(probe)), vq::platform::read_whole_file(package_)));
  const unsigned int id = server_->CheckCabUpdate(Task());
  server_->OnUpdateInfo(id, true, kAnswerOk, offer);
  PumpUntilStage("4:200");
  EXPECT_TRUE(network_.downloads.empty());
  EXPECT_EQ(Stages(), (std::vector<std::string>{"1:200", "4:0", "4:200"}));
}

TEST_F(CabUpdateServerTest, APackageThatFailsItsCheckGives3At400AndStays) {
  struct Case {
    const char* name;
    Signer signer;
    bool wrong_md5;
  };
  const Case cases[] = {
      {"wrong MD5", Signer::kPublisher, true},
      {"other publisher", Signer::kOtherName, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    posts_.clear();
    Json::Value offer = Offer({{"a.txt", "alpha"}}, "2.0.1", c.signer);
    if (c.wrong_md5)
      offer["verMd5"] = "0123456789abcdef0123456789abcdef";
    const unsigned int id = server_->CheckCabUpdate(Task());
    server_->OnUpdateInfo(id, true, kAnswerOk, offer);
    Deliver(id);
    EXPECT_EQ(Stages(), (std::vector<std::string>{"1:200", "2:200", "3:400"}));
    EXPECT_FALSE(server_->HasTaskForTesting(id));
    EXPECT_TRUE(Recorded(u"ver").empty());
    UpdateTaskInfo probe = Task();
    probe.answer_version = u"2.0.1";
    EXPECT_TRUE(vq::platform::is_regular_file(to_utf8(MakeDownloadTargetPath(probe))));
  }
}

TEST_F(CabUpdateServerTest, AnMd5InCapitalsPassesTheCheck) {
  Json::Value offer = Offer({{"a.txt", "alpha"}});
  std::string md5 = offer["verMd5"].asString();
  std::transform(md5.begin(), md5.end(), md5.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  offer["verMd5"] = md5;
  const unsigned int id = server_->CheckCabUpdate(Task());
  server_->OnUpdateInfo(id, true, kAnswerOk, offer);
  Deliver(id);
  PumpUntilStage("4:200");
  EXPECT_EQ(Stages(), (std::vector<std::string>{"1:200", "2:200", "3:200", "4:0", "4:200"}));
}

TEST_F(CabUpdateServerTest, AnUnpackThatSkipsAFileGives4At400AndNoRecord) {
  struct Case {
    const char* name;
    std::vector<CabMember> members;
    std::string stored;
    std::string patched;
  };
  const Case cases[] = {
      {"a name that climbs", {{"good.txt", "g"}, {"xx\\evil.txt", "e"}}, "xx\\evil.txt", "..\\evil.txt"},
      {"a file that cannot be made",
       {{"good.txt", "g"}, {"xxxx.txt\\inner.txt", "i"}},
       "xxxx.txt\\inner.txt",
       "good.txt\\inner.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    posts_.clear();
    const std::string plain = MakeCabinet(home_.Path("bad.plain"), c.members);
    ASSERT_TRUE(PatchCabinetName(plain, c.stored, c.patched));
    package_ = home_.Path("bad.cab");
    ASSERT_TRUE(SignCabinet(plain, package_, Signer::kPublisher));
    const unsigned int id = server_->CheckCabUpdate(Task());
    server_->OnUpdateInfo(id, true, kAnswerOk,
                          FakeUpdateService::UpgradeInfo("https://localhost/x.cab", "3.0", FileMd5(package_)));
    Deliver(id, "3.0");
    PumpUntilStage("4:400");
    EXPECT_EQ(Stages().back(), "4:400");
    EXPECT_EQ(vq::platform::read_whole_file(home_.Path("components/3.0/good.txt")), "g");
    EXPECT_FALSE(vq::platform::is_regular_file(home_.Path("components/evil.txt")));
    EXPECT_TRUE(Recorded(u"ver").empty());
    vq::http_testing::PumpUntil([&] { return !server_->HasTaskForTesting(id); });
  }
}

TEST_F(CabUpdateServerTest, TheRecordDecidesOnlyForTheRootsWithAStore) {
  struct Case {
    int root;
    const char* last;
    bool recorded;
  };
  for (const Case& c :
       {Case{0, "4:200", false}, Case{6, "4:200", false}, Case{1, "4:400", false}, Case{2, "4:200", true}}) {
    SCOPED_TRACE(c.root);
    posts_.clear();
    (void)vq::platform::SettingsStore::current_user().delete_key(kRecordKey);
    UpdateTaskInfo task = Task();
    task.reg_root = c.root;
    const Json::Value offer = Offer({{"a.txt", "alpha"}});
    const unsigned int id = server_->CheckCabUpdate(task);
    server_->OnUpdateInfo(id, true, kAnswerOk, offer);
    Deliver(id);
    PumpUntilStage(c.last);
    EXPECT_EQ(Recorded(u"ver").empty(), !c.recorded);
    vq::http_testing::PumpUntil([&] { return !server_->HasTaskForTesting(id); });
  }
}

TEST_F(CabUpdateServerTest, NoUpdateOrAFailedCheckEndsTheTaskWith1At400) {
  Json::Value no_url(Json::objectValue);
  no_url["version"] = "2.0";
  struct Case {
    const char* name;
    bool success;
    int kind;
    Json::Value answer;
  };
  const Case cases[] = {
      {"no download address", true, kAnswerOk, no_url},
      {"unreadable answer", false, kAnswerUnreadable, Json::Value(Json::objectValue)},
      {"no answer, not international", false, kAnswerNoResponse, Json::Value(Json::objectValue)},
  };
  unsigned int last_id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    posts_.clear();
    const unsigned int id = server_->CheckCabUpdate(Task());
    EXPECT_GT(id, last_id);
    last_id = id;
    server_->OnUpdateInfo(id, c.success, c.kind, c.answer);
    EXPECT_EQ(Stages(), (std::vector<std::string>{"1:400"}));
    EXPECT_FALSE(server_->HasTaskForTesting(id));
  }
}

TEST_F(CabUpdateServerTest, ADownloadThatFailsGives2At400) {
  network_.accept_downloads = false;
  unsigned int id = server_->CheckCabUpdate(Task());
  server_->OnUpdateInfo(id, true, kAnswerOk, Offer({{"a.txt", "a"}}));
  EXPECT_EQ(Stages(), (std::vector<std::string>{"1:200", "2:400"}));
  EXPECT_FALSE(server_->HasTaskForTesting(id));

  posts_.clear();
  network_.accept_downloads = true;
  id = server_->CheckCabUpdate(Task());
  server_->OnUpdateInfo(id, true, kAnswerOk, Offer({{"a.txt", "a"}}));
  server_->OnDownloadComplete(id, false, u"");
  EXPECT_EQ(Stages(), (std::vector<std::string>{"1:200", "2:400"}));
  EXPECT_FALSE(server_->HasTaskForTesting(id));
}

TEST_F(CabUpdateServerTest, AnInternationalTaskTriesEightTimesWhenNothingAnswers) {
  UpdateTaskInfo task = Task();
  task.international = true;
  const unsigned int id = server_->CheckCabUpdate(task);
  while (server_->HasTaskForTesting(id) && network_.requests.size() < 20)
    server_->OnUpdateInfo(id, false, kAnswerNoResponse, Json::Value(Json::objectValue));
  std::vector<int> indexes;
  for (const UpdateTaskInfo& request : network_.requests)
    indexes.push_back(request.ip_index);
  EXPECT_EQ(indexes, (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Stages(), (std::vector<std::string>{"1:400"}));
}

TEST_F(CabUpdateServerTest, ASecondCallerOfThisProcessJoinsAndLeaves) {
  const unsigned int id = server_->CheckCabUpdate(Task(0x51, 0x4321));
  EXPECT_EQ(server_->CheckCabUpdate(Task(0x52, 0x1111)), CabUpdateServer::kAlreadyRunning);
  EXPECT_EQ(server_->CheckCabUpdate(Task(0x52, 0x2222)), CabUpdateServer::kAlreadyRunning);
  EXPECT_EQ(server_->CheckCabUpdate(Task(0x53, 0x3333)), CabUpdateServer::kAlreadyRunning);
  EXPECT_EQ(server_->CheckCabUpdate(Task(0x53, 0)), CabUpdateServer::kAlreadyRunning);  // leaves
  vq::win::MessageLoop().run_until_idle();                                              // the joins
  EXPECT_EQ(server_->ReceiverCountForTesting(GetTaskName(Task())), 2u);
  network_.accept_downloads = false;
  server_->OnUpdateInfo(id, true, kAnswerOk, Offer({{"a.txt", "a"}}));
  EXPECT_EQ(Stages(0x52), (std::vector<std::string>{"1:200", "2:400"}));
  EXPECT_TRUE(Stages(0x53).empty());
  std::lock_guard lock(mu_);
  for (const Post& post : posts_) {
    EXPECT_EQ(post.task_id, id);
    EXPECT_EQ(post.message, post.window == 0x52 ? 0x2222u : 0x4321u);
  }
}

TEST_F(CabUpdateServerTest, TasksThatCannotStart) {
  EXPECT_EQ(server_->CheckCabUpdate(UpdateTaskInfo()), CabUpdateServer::kNotStarted);
  network_.accept_requests = false;
  EXPECT_EQ(server_->CheckCabUpdate(Task()), CabUpdateServer::kNotStarted);
  EXPECT_FALSE(vq::platform::NamedLock::is_held(GetTaskName(Task())));
}

}  // namespace
