#include "platform/thread/thread_pool.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/thread/event.h"
#include "platform/thread/thread_name.h"

namespace vq::platform {
namespace {

TEST(ThreadPool, RunsWorkOnANamedPoolThread) {
  ManualResetEvent done;
  std::string name;
  std::thread::id ran_on;
  ASSERT_TRUE(submit_to_thread_pool([&] {
    name = current_thread_name();
    ran_on = std::this_thread::get_id();
    done.set();
  }));
  done.wait();
  EXPECT_EQ(name, "Pool Worker");
  EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST(ThreadPool, WorkThatWaitsForLaterWorkDoesNotStarveIt) {
  // Each piece waits for the next one, so they finish only when every piece
  // has a thread of its own at the same time.
  constexpr int kChain = 6;
  ManualResetEvent started[kChain + 1];
  started[kChain].set();
  ManualResetEvent finished[kChain];
  for (int i = 0; i < kChain; ++i) {
    ASSERT_TRUE(submit_to_thread_pool([&, i] {
      started[i].set();
      started[i + 1].wait();
      finished[i].set();
    }));
  }
  for (ManualResetEvent& f : finished)
    f.wait();
}

TEST(ThreadPool, EmptyWorkIsRefused) { EXPECT_FALSE(submit_to_thread_pool(nullptr)); }

}  // namespace
}  // namespace vq::platform
