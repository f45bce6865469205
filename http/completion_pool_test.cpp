#include "http/completion_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include "platform/thread/event.h"

namespace {

using vq::platform::ManualResetEvent;
using namespace std::chrono_literals;

TEST(CompletionPool, ThreadCountIsProcessorsPlusTwo) {
  struct Case {
    size_t processors;
    size_t threads;
  };
  for (const Case& c : {Case{0, 3}, Case{1, 3}, Case{8, 10}}) {
    SCOPED_TRACE(c.processors);
    EXPECT_EQ(CompletionPool::DefaultThreadCount(c.processors), c.threads);
  }
}

TEST(CompletionPool, EveryPacketPostedWhileStartedRunsOnce) {
  std::mutex mu;
  std::map<uintptr_t, int> runs;
  ManualResetEvent all_ran;
  constexpr uintptr_t kPackets = 200;
  CompletionPool pool([&](uintptr_t key) {
    std::lock_guard lock(mu);
    ++runs[key];
    if (runs.size() == kPackets)
      all_ran.set();
  });
  EXPECT_FALSE(pool.Post(1000));  // not started: runs nothing
  ASSERT_TRUE(pool.Start(3));
  for (uintptr_t key = 1; key <= kPackets; ++key)
    ASSERT_TRUE(pool.Post(key));
  ASSERT_TRUE(all_ran.wait_for(10s));
  pool.Shutdown();
  EXPECT_FALSE(pool.Post(2000));
  std::lock_guard lock(mu);
  EXPECT_EQ(runs.count(1000), 0u);
  for (const auto& [key, count] : runs)
    EXPECT_EQ(count, 1) << key;
}

// Shut-down does not wait for a handler that is still busy; the handler and
// what it holds stay alive until that thread has ended.
TEST(CompletionPool, ShutdownLeavesABusyThreadToEndByItself) {
  struct Sentinel {
    std::shared_ptr<ManualResetEvent> gone = std::make_shared<ManualResetEvent>();
    ~Sentinel() { gone->set(); }
  };
  auto sentinel = std::make_shared<Sentinel>();
  std::shared_ptr<ManualResetEvent> gone = sentinel->gone;
  auto busy = std::make_shared<ManualResetEvent>();
  auto release = std::make_shared<ManualResetEvent>();
  auto pool = std::make_unique<CompletionPool>(
      [sentinel, busy, release](uintptr_t) {
        busy->set();
        release->wait();
      },
      CompletionPool::Waits{std::chrono::seconds(36), std::chrono::milliseconds(20)});
  sentinel.reset();
  ASSERT_TRUE(pool->Start(2));
  ASSERT_TRUE(pool->Post(1));
  ASSERT_TRUE(busy->wait_for(10s));
  pool.reset();  // shuts down while the handler is busy
  EXPECT_FALSE(gone->is_set());
  release->set();
  EXPECT_TRUE(gone->wait_for(10s));
}

}  // namespace
