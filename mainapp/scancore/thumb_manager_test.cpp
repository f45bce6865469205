#include "mainapp/scancore/thumb_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "common/log_capture_test_support.h"
#include "platform/thread/event.h"

namespace {

using Pairs = std::vector<ThumbManager::Pair>;

// A scheduler without its thread: the test plays the pacing loop with its
// own times and the IO queue by calling Exec.
class ThumbManagerTest : public ::testing::Test {
 protected:
  ThumbManagerTest() : thumbs_([this] { ++posts_; }, false) {
    thumbs_.SetBatchSinkForTesting([this](Pairs batch) { batches_.push_back(std::move(batch)); });
  }
  int posts_ = 0;
  std::vector<Pairs> batches_;
  ThumbManager thumbs_;
};

TEST_F(ThumbManagerTest, RepeatsWithinABatchAreSentOnce) {
  for (int i = 0; i < 3; ++i)
    thumbs_.PushRequest({u'D', 0xF0});
  thumbs_.PushRequest({u'E', 0xF1});
  EXPECT_EQ(thumbs_.PaceStep(1000), ThumbManager::kIntervalMs);
  EXPECT_EQ(posts_, 1);
  thumbs_.Exec();
  ASSERT_EQ(batches_.size(), 1u);
  EXPECT_EQ(batches_[0], (Pairs{{u'D', 0xF0}, {u'E', 0xF1}}));
  thumbs_.PushRequest({u'D', 0xF0});
  EXPECT_EQ(thumbs_.PaceStep(1600), ThumbManager::kIntervalMs);
  thumbs_.Exec();
  EXPECT_EQ(batches_.back(), (Pairs{{u'D', 0xF0}})) << "asked again once its batch was taken";
}

TEST_F(ThumbManagerTest, BatchesAreAtLeastHalfASecondApart) {
  thumbs_.PushRequest({u'D', 1});
  thumbs_.PaceStep(10'000);
  thumbs_.Exec();
  EXPECT_EQ(thumbs_.PaceStep(10'050), -1) << "nothing pending: wait for a push";
  thumbs_.PushRequest({u'D', 2});
  EXPECT_EQ(thumbs_.PaceStep(10'300), 200);
  thumbs_.PushRequest({u'D', 3});
  EXPECT_EQ(thumbs_.PaceStep(10'400), 100);
  EXPECT_EQ(thumbs_.PaceStep(10'499), 1);
  EXPECT_EQ(posts_, 1);
  EXPECT_EQ(thumbs_.PaceStep(10'500), ThumbManager::kIntervalMs);
  EXPECT_EQ(posts_, 2);
  thumbs_.Exec();
  ASSERT_EQ(batches_.size(), 2u);
  EXPECT_EQ(batches_[1], (Pairs{{u'D', 2}, {u'D', 3}})) << "both in one batch";
}

TEST_F(ThumbManagerTest, ExecOnNothingDoesNothing) {
  const size_t mark = vq::testing::LogCapture::Mark();
  thumbs_.Exec();
  EXPECT_TRUE(batches_.empty());
  for (const auto& line : vq::testing::LogCapture::LinesSince(mark))
    EXPECT_NE(line.function, u"ThumbManager::Exec");
}

TEST(ThumbManagerThread, APushWakesThePacingThread) {
  vq::platform::ManualResetEvent posted;
  ThumbManager thumbs([&] { posted.set(); }, true);
  thumbs.PushRequest({u'D', 0xF0});
  EXPECT_TRUE(posted.wait_for(std::chrono::seconds(10)));
}

}  // namespace
