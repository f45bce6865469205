// The hand-over of a run's files with RECV pumped by the test: a failed file
// holds RECV until the UI's one decision on it, whether the decision comes
// after RECV is back from the engine or while the engine is still
// returning (the UI saw the failure's completion first).
#include "mainapp/windows/recovery_pipeline.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/kr_api.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/windows/recovery_run.h"
#include "platform/folders/beneath.h"
#include "platform/folders/scoped_temp_folder_test_support.h"

namespace {

class RecoveryPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    current_ = this;
    saved_ = g_EngineApi;
    g_EngineApi.recover_item = &Recover;
    ThreadPool::StartAllHandPumpedForTesting();
    auto folder = vq::platform::open_folder(out_.path());
    ASSERT_TRUE(folder);
    folder_ = std::make_shared<const vq::platform::UniqueFd>(std::move(*folder));
  }
  void TearDown() override {
    if (pipeline_)
      pipeline_->Finish();
    ThreadPool::StopAll();
    g_EngineApi = saved_;
    current_ = nullptr;
  }

  // The consumer's part, on the test's thread: every file handed over is
  // prepared.
  void PrepareHanded(size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const std::optional<RecoveryPipeline::Handed> handed = pipeline_->Next();
      ASSERT_TRUE(handed);
      PreparedRecovery file;
      file.index = handed->index;
      file.retry = handed->retry;
      file.folder = folder_;
      file.name = "f" + std::to_string(handed->index) + ".txt";
      file.base = u"/out/";
      file.context = handed->index + 1;
      pipeline_->Prepared(std::move(file));
    }
  }
  void RunRecv() {
    while (ThreadPool::RunPendingTasksForTesting(ThreadSlot::Recv) > 0) {
    }
  }

  // The engine: file 0 fails the first time, and then `during_failure`
  // runs before the engine returns; every other recovery succeeds.
  static bool Recover(volume_handle*, void* context, const char16_t*) {
    const size_t index = reinterpret_cast<uintptr_t>(context) - 1;
    RecoveryPipelineTest& test = *current_;
    test.order_.push_back(index);
    const bool fails = index == 0 && test.order_.size() == 1;
    KrLogicManager::GetInstance().PostRecoveryProgress(kRecoveryEventComplete, fails ? 5 : 0);
    if (fails && test.during_failure_)
      test.during_failure_();
    return !fails;
  }

  static RecoveryPipelineTest* current_;
  EngineApi saved_;
  vq::platform::ScopedTempFolder out_;
  std::shared_ptr<const vq::platform::UniqueFd> folder_;
  std::shared_ptr<RecoveryPipeline> pipeline_;
  std::vector<size_t> order_;  // the files the engine recovered, in order
  std::function<void()> during_failure_;
};
RecoveryPipelineTest* RecoveryPipelineTest::current_ = nullptr;

TEST_F(RecoveryPipelineTest, AFailedFileHoldsRecvUntilOneDecisionWhicheverComesFirst) {
  struct Case {
    const char* name;
    bool retry;          // else go on with the next file
    bool before_return;  // the UI decides while the engine still returns
    std::vector<size_t> order;
  };
  const Case cases[] = {
      {"go on, decided after RECV is back", false, false, {0, 1, 2}},
      {"go on, decided before the engine returned", false, true, {0, 1, 2}},
      {"retry, decided after RECV is back", true, false, {0, 0, 1, 2}},
      {"retry, decided and prepared before the engine returned", true, true, {0, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    order_.clear();
    if (pipeline_)
      pipeline_->Finish();
    pipeline_ = std::make_shared<RecoveryPipeline>(vq::win::Hwnd{}, 3);
    const std::function<void()> decide = [this, retry = c.retry] {
      if (!retry) {
        pipeline_->Resume();
        return;
      }
      pipeline_->Retry(0);
      PrepareHanded(1);
    };
    during_failure_ = c.before_return ? decide : nullptr;
    pipeline_->HandOverAll();
    PrepareHanded(3);
    RunRecv();
    if (!c.before_return) {
      EXPECT_EQ(order_, std::vector<size_t>{0}) << "nothing after the failed file starts before the decision";
      decide();
      RunRecv();
    }
    EXPECT_EQ(order_, c.order);
  }
}

}  // namespace
