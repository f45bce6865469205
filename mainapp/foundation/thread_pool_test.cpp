#include "mainapp/foundation/thread_pool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/thread/event.h"
#include "platform/thread/thread_name.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"

namespace {

using vq::platform::ManualResetEvent;

// Queue order as a string: each task appends its letter.
class QueueOrderTest : public ::testing::Test {
 protected:
  std::function<void()> Letter(char c) {
    return [this, c] { order_ += c; };
  }
  Threading::IO queue_;  // never started: pumped by hand
  std::string order_;
};

TEST_F(QueueOrderTest, KeyedPostReplacesQueuedTasksWithTheSameKey) {
  struct Case {
    const char* name;
    bool front;
    const char* expected;
  };
  const Case cases[] = {{"back post", false, "CB"}, {"front post", true, "BC"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    order_.clear();
    queue_.PostTask(Letter('A'), "k");
    queue_.PostTask(Letter('C'), "");
    queue_.PostTask(Letter('a'), "k");
    if (c.front)
      queue_.PostTaskFront(Letter('B'), "k");
    else
      queue_.PostTask(Letter('B'), "k");
    EXPECT_EQ(queue_.RunPendingTasksForTesting(), 2);
    EXPECT_EQ(order_, c.expected);
  }
}

TEST_F(QueueOrderTest, FrontPostRunsFirstAndEmptyKeysNeverReplace) {
  queue_.PostTask(Letter('X'), "");
  queue_.PostTask(Letter('Y'), "");
  queue_.PostTask(Letter('Z'), "");
  queue_.PostTaskFront(Letter('W'), "");
  queue_.RunPendingTasksForTesting();
  EXPECT_EQ(order_, "WXYZ");
}

TEST_F(QueueOrderTest, KeysCompareByEveryByte) {
  queue_.PostTask(Letter('A'), std::string("k\0x", 3));
  queue_.PostTask(Letter('B'), "k");
  queue_.PostTask(Letter('C'), "K");
  queue_.RunPendingTasksForTesting();
  EXPECT_EQ(order_, "ABC");
}

TEST(WorkerQueue, StopFinishesTheRunningTaskAndDropsTheRest) {
  Threading::Scan queue;
  queue.Start();
  ManualResetEvent started, release;
  bool long_task_done = false;
  int later_tasks = 0;
  queue.PostTask(
      [&] {
        started.set();
        release.wait();
        long_task_done = true;
      },
      "");
  started.wait();
  for (int i = 0; i < 20; ++i)
    queue.PostTask([&] { ++later_tasks; }, "");
  queue.Stop();
  release.set();
  queue.Join();
  EXPECT_TRUE(long_task_done);
  EXPECT_EQ(later_tasks, 0);
}

TEST(WorkerQueue, JoinFromTheWorkerItselfThrows) {
  Threading::Data queue;
  queue.Start();
  ManualResetEvent done;
  bool threw = false;
  queue.PostTask(
      [&] {
        try {
          queue.Join();
        } catch (const std::system_error& e) {
          threw = e.code() == std::errc::resource_deadlock_would_occur;
        }
        done.set();
      },
      "");
  done.wait();
  queue.Stop();
  queue.Join();
  EXPECT_TRUE(threw);
}

class UiQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { ThreadPool::StartAllHandPumpedForTesting(); }
  void TearDown() override { ThreadPool::StopAll(); }

  Threading::UI& Ui() { return static_cast<Threading::UI&>(*ThreadPool::Get(0)); }
  void PostCounted(int count) {
    for (int i = 0; i < count; ++i)
      ThreadPool::PostTask(ThreadSlot::UI, [this] { ++ran_; });
  }

  int ran_ = 0;
  std::vector<int> batches_;
};

TEST_F(UiQueueTest, OneCallDrainsEverythingInBatchesOfFifty) {
  Ui().SetBatchEndHookForTesting([this](int n) { batches_.push_back(n); });
  PostCounted(120);
  EXPECT_EQ(ran_, 0);  // posting alone runs nothing
  ThreadPool::RunUiTasks(50);
  EXPECT_EQ(ran_, 120);
  EXPECT_EQ(batches_, (std::vector<int>{50, 50, 20}));
}

TEST_F(UiQueueTest, TaskPostedByAnotherThreadDuringABatchRunsInTheSameCall) {
  std::thread poster;
  bool late_ran = false;
  ThreadPool::PostTask(ThreadSlot::UI, [&] {
    // Posts while the batch runs, or at the latest between batches.
    poster = std::thread([&] { ThreadPool::PostTask(ThreadSlot::UI, [&] { late_ran = true; }); });
  });
  PostCounted(119);
  Ui().SetBatchEndHookForTesting([&](int n) {
    batches_.push_back(n);
    if (poster.joinable())
      poster.join();  // the lock is free between batches
  });
  ThreadPool::RunUiTasks(50);
  EXPECT_TRUE(late_ran);
  EXPECT_EQ(batches_, (std::vector<int>{50, 50, 21}));
}

TEST_F(UiQueueTest, UiTaskPostingToTheUiQueueRunsInTheSameDrain) {
  std::string order;
  ThreadPool::PostTask(ThreadSlot::UI, [&] {
    order += 'a';
    ThreadPool::PostTask(ThreadSlot::UI, [&] { order += 'c'; });
    ThreadPool::PostTaskFront(ThreadSlot::UI, [&] { order += 'b'; });
  });
  ThreadPool::RunUiTasks(50);
  EXPECT_EQ(order, "abc");
}

// A UI task that shows a modal dialog runs a nested message loop, whose idle
// handler drains queue 0 again in the middle of the outer drain.
TEST_F(UiQueueTest, ATaskRunningANestedMessageLoopLetsItDrainTheQueue) {
  alarm(30);  // a deadlock ends the run here instead of hanging it
  VaultiqMainIdle idle;
  const uint64_t hook = vq::win::add_idle_hook([&] { return idle.OnIdle(); });
  std::string order;
  ThreadPool::PostTask(ThreadSlot::UI, [&] {
    order += "dialog(";
    ThreadPool::PostTask(ThreadSlot::UI, [&] { order += " posted by the dialog"; });
    // The dialog's first message; the loop goes idle once it is handled.
    vq::win::post_message(vq::win::Hwnd{}, vq::win::WM_USER, 0, 0);
    vq::win::MessageLoop().run_until_idle();
    order += ")";
  });
  ThreadPool::PostTask(ThreadSlot::UI, [&] { order += "queued behind"; });
  ThreadPool::RunUiTasks(50);
  vq::win::remove_idle_hook(hook);
  alarm(0);
  EXPECT_EQ(order, "dialog(queued behind posted by the dialog)");
}

TEST_F(UiQueueTest, IdleHandlerDrainsAndAsksForNoMoreIdleCalls) {
  PostCounted(3);
  VaultiqMainIdle idle;
  EXPECT_FALSE(idle.OnIdle());
  EXPECT_EQ(ran_, 3);
}

TEST(ThreadPoolLifecycle, PostsToEmptySlotsAreDropped) {
  bool ran = false;
  for (int slot : {0, 3, 5, -1, 6})
    ThreadPool::PostTask(slot, [&] { ran = true; });
  ThreadPool::RunUiTasks(50);
  ThreadPool::StartAllHandPumpedForTesting();
  ThreadPool::StopAll();
  ThreadPool::PostTaskFront(ThreadSlot::Data, [&] { ran = true; });
  EXPECT_EQ(ThreadPool::Get(4), nullptr);
  EXPECT_FALSE(ran);
}

TEST(ThreadPoolLifecycle, WorkersCarryTheirNamesAndRunTheirTasks) {
  ThreadPool::StartAll();
  struct Case {
    ThreadSlot slot;
    const char* name;
  };
  const Case cases[] = {{ThreadSlot::IO, "IO Thread"},
                        {ThreadSlot::Disk, "DISK Thread"},
                        {ThreadSlot::Scan, "SCAN Thread"},
                        {ThreadSlot::Data, "DATA Thread"},
                        {ThreadSlot::Recv, "RECV Thread"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string seen;
    ManualResetEvent done;
    // The task posts a second one to its own queue, which must run as well.
    ThreadPool::PostTask(c.slot, [&] {
      ThreadPool::PostTask(c.slot, [&] {
        seen = vq::platform::current_thread_name();
        done.set();
      });
    });
    done.wait();
    EXPECT_EQ(seen, c.name);
    EXPECT_EQ(ThreadPool::Get(static_cast<int>(c.slot))->Name(), c.name);
  }
  EXPECT_EQ(ThreadPool::Get(0)->Name(), "UI Thread");
  ThreadPool::StopAll();
  for (int slot = 0; slot < kThreadSlotCount; ++slot)
    EXPECT_EQ(ThreadPool::Get(slot), nullptr);
}

TEST(ThreadPoolAffinity, EachQueueRunsOnItsOwnThread) {
  for (ThreadSlot slot : {ThreadSlot::UI, ThreadSlot::Data})
    EXPECT_FALSE(ThreadPool::RunsOn(slot)) << "no pool, no queue to run";
  ThreadPool::StartAll();
  EXPECT_TRUE(ThreadPool::RunsOn(ThreadSlot::UI)) << "the starting thread is the UI thread";
  EXPECT_FALSE(ThreadPool::RunsOn(ThreadSlot::Data));
  struct Seen {
    bool own = false, other = false, ui = false;
  };
  for (ThreadSlot slot : {ThreadSlot::IO, ThreadSlot::Disk, ThreadSlot::Scan, ThreadSlot::Data, ThreadSlot::Recv}) {
    SCOPED_TRACE(static_cast<int>(slot));
    const ThreadSlot other = slot == ThreadSlot::Data ? ThreadSlot::Scan : ThreadSlot::Data;
    Seen seen;
    ManualResetEvent done;
    ThreadPool::PostTask(slot, [&] {
      seen = {ThreadPool::RunsOn(slot), ThreadPool::RunsOn(other), ThreadPool::RunsOn(ThreadSlot::UI)};
      CheckRunsOn(slot, "the queue's own task");
      done.set();
    });
    ASSERT_TRUE(done.wait_for(std::chrono::seconds(30))) << "the task never ran";
    EXPECT_TRUE(seen.own);
    EXPECT_FALSE(seen.other);
    EXPECT_FALSE(seen.ui);
  }
  ThreadPool::StopAll();

  // Hand-pumped, the test's thread runs every queue.
  ThreadPool::StartAllHandPumpedForTesting();
  for (int slot = 0; slot < kThreadSlotCount; ++slot)
    EXPECT_TRUE(ThreadPool::RunsOn(static_cast<ThreadSlot>(slot))) << slot;
  ThreadPool::StopAll();
}

#ifndef NDEBUG
TEST(ThreadPoolAffinityDeathTest, ACallFromTheWrongThreadEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ThreadPool::StartAll();
        CheckRunsOn(ThreadSlot::Data, "InsertFile");
      },
      "InsertFile runs only on the DATA Thread");
  // Without a pool no queue is bound, so nothing is checked.
  CheckRunsOn(ThreadSlot::Data, "InsertFile");
}
#endif

}  // namespace
