#include "platform/thread/task_group.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "platform/thread/event.h"
#include "platform/thread/thread.h"
#include "platform/thread/thread_name.h"

namespace vq::platform {
namespace {

constexpr auto kDeadline = std::chrono::seconds(20);

TEST(Thread, RunsNamedAndJoins) {
  std::string seen;
  bool current = true;
  Thread thread("vq named", [&] { seen = current_thread_name(); });
  current = thread.is_current();
  thread.join();
  EXPECT_EQ(seen, "vq named");
  EXPECT_FALSE(current);
  EXPECT_FALSE(thread.joinable());

  ManualResetEvent ran;
  ASSERT_TRUE(start_detached("vq detached", [&] { ran.set(); }).ok());
  EXPECT_TRUE(ran.wait_for(kDeadline)) << "the detached thread never ran";
}

TEST(TaskGroup, CountsItsThreadsAndWaitsForAll) {
  TaskGroup group;
  ManualResetEvent release;
  std::atomic<int> done{0};
  constexpr int kTasks = 3;
  for (int i = 0; i < kTasks; ++i) {
    ASSERT_TRUE(group
                    .start("vq task",
                           [&] {
                             EXPECT_TRUE(release.wait_for(kDeadline)) << "the test never released the task";
                             ++done;
                           })
                    .ok());
  }
  EXPECT_EQ(group.running(), static_cast<size_t>(kTasks));
  EXPECT_FALSE(group.wait_all(std::chrono::milliseconds(1)));
  release.set();
  ASSERT_TRUE(group.wait_all(kDeadline)) << "the tasks never ended";
  EXPECT_EQ(group.running(), 0u);
  EXPECT_EQ(done.load(), kTasks);
}

TEST(TaskGroup, DestructionWaitsForTheRunningTasks) {
  std::atomic<bool> finished{false};
  ManualResetEvent started;
  {
    TaskGroup group;
    ASSERT_TRUE(group
                    .start("vq slow",
                           [&] {
                             started.set();
                             std::this_thread::sleep_for(std::chrono::milliseconds(20));
                             finished = true;
                           })
                    .ok());
    ASSERT_TRUE(started.wait_for(kDeadline)) << "the task never started";
  }
  EXPECT_TRUE(finished.load());
}

}  // namespace
}  // namespace vq::platform
