#include "pagehost/text_scale_manager.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "pagehost/text_scale_test_support.h"
#include "yybase/threading/thread_runner_fixture.h"

namespace {

using pagehost::testing::FakeTextScale;
using Webarbor::Utility::TextScaleManger;

using TextScaleMangerTest = YY::Base::Threading::testing::ThreadRunnerFixture;

TEST_F(TextScaleMangerTest, HandlersHearEachNewFactorInOrderOnTheWatchersThread) {
  FakeTextScale desktop(1.25);
  auto watcher = TextScaleManger::ForCurrentThread();
  EXPECT_EQ(watcher, TextScaleManger::ForCurrentThread()) << "one watcher per thread";
  EXPECT_DOUBLE_EQ(watcher->GetTextScaleFactor(), 1.25);
  std::vector<std::string> calls;
  const std::thread::id self = std::this_thread::get_id();
  watcher->AddHandler([&](double f) {
    EXPECT_EQ(std::this_thread::get_id(), self);
    calls.push_back("first " + std::to_string(f));
  });
  const auto second = watcher->AddHandler([&](double f) { calls.push_back("second " + std::to_string(f)); });
  EXPECT_EQ(watcher->AddHandler({}), 0u) << "an empty handler adds nothing";

  std::thread([&] { desktop.Change(1.5); }).join();
  Pump();
  desktop.Change(1.5);  // unchanged
  desktop.Change(0);    // no factor
  Pump();
  watcher->RemoveHandler(second);
  desktop.Change(2.0);
  Pump();
  EXPECT_EQ(calls, (std::vector<std::string>{"first 1.500000", "second 1.500000", "first 2.000000"}));
  EXPECT_DOUBLE_EQ(watcher->GetTextScaleFactor(), 2.0);
}

TEST_F(TextScaleMangerTest, WithoutTheSettingTheFactorStaysOne) {
  FakeTextScale desktop(1.75, false);
  auto watcher = TextScaleManger::ForCurrentThread();
  int calls = 0;
  watcher->AddHandler([&](double) { ++calls; });
  desktop.Change(2.0);
  Pump();
  EXPECT_DOUBLE_EQ(watcher->GetTextScaleFactor(), 1.0);
  EXPECT_EQ(calls, 0);
}

TEST_F(TextScaleMangerTest, AChangeAfterTheWatcherWentReachesNobody) {
  FakeTextScale desktop(1.0);
  int calls = 0;
  {
    auto watcher = TextScaleManger::ForCurrentThread();
    watcher->AddHandler([&](double) { ++calls; });
    desktop.Change(3.0);  // queued for the runner
  }
  Pump();
  EXPECT_EQ(calls, 0);
  EXPECT_DOUBLE_EQ(TextScaleManger::ForCurrentThread()->GetTextScaleFactor(), 1.0) << "a new watcher";
}

}  // namespace
