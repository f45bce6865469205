// A cabinet task shared by two processes: this test runs the task's server
// on its own thread; a second process (vq_cab_join_peer, through
// libUpdateAgent.so) joins it, receives its stages and leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>

#include "http/http_test_support.h"
#include "platform/folders/folders.h"
#include "platform/process/child_process_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/message_loop.h"
#include "updateagent/cab_update_server.h"
#include "updateagent/network_module.h"
#include "updateagent/testing/cab_fixtures.h"
#include "updateagent/testing/fake_update_service.h"

namespace {

using namespace update_testing;
using update_interface_helper::UpdateTaskInfo;
using vq::platform::testing::ChildProcess;
using vq::text::from_utf8;

constexpr uint64_t kOwnWindow = 0x71;
constexpr int kOwnMessage = 0x400 + 5;
constexpr int kPeerMessage = 0x400 + 9;

struct NoNetwork final : UpdateNetwork {
  bool RequestUpdateInfo(UpdateTaskInfo) override { return true; }
  bool Download(UpdateTaskInfo) override { return true; }
  void CancelDownload(unsigned int) override {}
};

class CabTaskSharingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    task_.app_name = u"Vaultiq";
    task_.plug_app_name = from_utf8(name_);
    task_.caller_window = vq::win::Hwnd{kOwnWindow};
    task_.caller_message = kOwnMessage;
    task_.unpack_folder = from_utf8(home_.Path("components"));
    task_.package_kind = update_interface_helper::kPackageCab;
    id_ = server_.CheckCabUpdate(task_);
    ASSERT_GE(id_, 1000u);
    peer_ = std::make_unique<ChildProcess>(vq::platform::program_folder() + "/vq_cab_join_peer",
                                           std::vector<std::string>{name_, home_.Path("peer")});
    ASSERT_TRUE(peer_->started());
    ASSERT_EQ(peer_->read_line(), "ready");
  }
  void TearDown() override {
    if (peer_ && peer_->started()) {
      peer_->write_line("quit");
      peer_->read_until("bye");
      peer_->wait();
    }
  }

  std::vector<std::string> OwnStages() {
    std::lock_guard lock(mu_);
    return own_;
  }
  // Waits for `count` stage lines of the peer (they travel on their own,
  // so they may come after the task here has ended), then ends it and
  // collects whatever else it printed.
  std::vector<std::string> PeerStages(size_t count) {
    std::vector<std::string> lines;
    while (lines.size() < count) {
      auto line = peer_->read_until("stage ");
      if (!line)
        break;
      lines.push_back(line->substr(6));
    }
    peer_->write_line("quit");
    while (auto line = peer_->read_until("stage "))
      lines.push_back(line->substr(6));
    peer_->wait();
    peer_.reset();
    return lines;
  }

  FakeUpdateService service_;
  UpdateAgentHome home_{service_};
  std::string name_ = "shared-" + std::to_string(::getpid());
  NoNetwork network_;
  std::mutex mu_;
  std::vector<std::string> own_;
  CabUpdateServer server_{&network_, [this](vq::win::Hwnd, uint32_t, vq::win::WParam, vq::win::LParam lparam) {
                            std::lock_guard lock(mu_);
                            own_.push_back(std::to_string(lparam & 0xFFFF) + " " + std::to_string(lparam >> 16));
                            return true;
                          }};
  UpdateTaskInfo task_;
  unsigned int id_ = 0;
  std::unique_ptr<ChildProcess> peer_;
};

TEST_F(CabTaskSharingTest, ASecondProcessJoinsAndReceivesTheRunningTasksStages) {
  ASSERT_TRUE(peer_->write_line("join " + std::to_string(kPeerMessage)));
  EXPECT_EQ(peer_->read_line(), "check 1");
  vq::http_testing::PumpUntil([&] { return server_.ReceiverCountForTesting(from_utf8(name_)) == 2; });

  const std::string package = MakeSignedCabinet(home_.Path(""), "shared.cab", {{"a.txt", "alpha"}});
  ASSERT_FALSE(package.empty());
  server_.OnUpdateInfo(id_, true, kAnswerOk,
                       FakeUpdateService::UpgradeInfo("https://localhost/x.cab", "4.0", FileMd5(package)));
  UpdateTaskInfo probe = task_;
  probe.answer_version = u"4.0";
  const std::string target = vq::text::to_utf8(MakeDownloadTargetPath(probe));
  ASSERT_TRUE(WriteFileText(target, vq::platform::read_whole_file(package)));
  server_.OnDownloadComplete(id_, true, from_utf8(target));
  vq::http_testing::PumpUntil([&] { return !server_.HasTaskForTesting(id_); });

  const std::string prefix = std::to_string(kPeerMessage) + " " + std::to_string(id_) + " ";
  std::vector<std::string> expected;
  for (const std::string& stage : OwnStages())
    expected.push_back(prefix + stage);
  EXPECT_EQ(expected.front(), prefix + "1 200");
  EXPECT_EQ(expected.back(), prefix + "4 200");
  EXPECT_EQ(PeerStages(expected.size()), expected);
}

TEST_F(CabTaskSharingTest, AProcessThatLeavesReceivesNothingMore) {
  ASSERT_TRUE(peer_->write_line("join " + std::to_string(kPeerMessage)));
  EXPECT_EQ(peer_->read_line(), "check 1");
  vq::http_testing::PumpUntil([&] { return server_.ReceiverCountForTesting(from_utf8(name_)) == 2; });
  ASSERT_TRUE(peer_->write_line("join 0"));
  EXPECT_EQ(peer_->read_line(), "check 1");
  vq::http_testing::PumpUntil([&] { return server_.ReceiverCountForTesting(from_utf8(name_)) == 1; });

  server_.OnUpdateInfo(id_, true, kAnswerOk, Json::Value(Json::objectValue));  // no update: 1:400
  EXPECT_EQ(OwnStages(), (std::vector<std::string>{"1 400"}));
  EXPECT_TRUE(PeerStages(0).empty());
}

TEST_F(CabTaskSharingTest, AJoinAfterTheTaskEndedStartsANewTaskInThePeer) {
  server_.OnUpdateInfo(id_, false, kAnswerUnreadable, Json::Value(Json::objectValue));
  vq::win::MessageLoop().run_until_idle();
  ASSERT_TRUE(peer_->write_line("join " + std::to_string(kPeerMessage)));
  const auto check = peer_->read_until("check ");
  ASSERT_TRUE(check);
  // Not joined: the peer runs a task of its own (a new id; its request goes
  // to the fake service, which answers 500, so it ends with 1:400).
  EXPECT_GE(std::stoi(check->substr(6)), 1000);
  const auto stage = peer_->read_until("stage ");
  ASSERT_TRUE(stage);
  EXPECT_EQ(stage->substr(stage->size() - 6), " 1 400");
}

}  // namespace
