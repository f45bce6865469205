#include "yybase/threading/thread_task_runner.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/message_ids.h"
#include "yybase/base/exception.h"
#include "yybase/threading/thread_runner_fixture.h"
#include "yybase/threading/time.h"
#include "yybase/threading/timer.h"

namespace YY::Base::Threading {
namespace {

using Memory::MakeRefPtr;
using Memory::RefPtr;
using std::chrono::milliseconds;

constexpr int64_t kMs = 10'000;  // 100-ns units per millisecond

class ThreadRunnerTest : public testing::ThreadRunnerFixture {
 protected:
  RefPtr<TaskEntry> Post(std::function<void()> body) {
    RefPtr<TaskEntry> entry = MakeRefPtr<TaskEntry>(std::move(body));
    last_post_ = runner_->PostTaskInternal(entry);
    return entry;
  }

  HRESULT last_post_ = S_OK;
};

TEST_F(ThreadRunnerTest, IsTheThreadsCurrentRunnerAndOnlyOne) {
  EXPECT_FALSE(ThreadTaskRunnerProxyImpl::CreateForCurrentThread());
  EXPECT_EQ(TaskRunner::GetCurrent(), runner_);
  EXPECT_EQ(SequencedTaskRunner::GetCurrent(), runner_);
  EXPECT_EQ(ThreadTaskRunner::GetCurrent(), runner_);
  EXPECT_EQ(runner_->GetStyle(), 3u);
  EXPECT_EQ(runner_->GetThreadId(), vq::win::get_current_thread_id());
  try {
    runner_->RunTaskLoop();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetErrorCode(), E_NOTIMPL);
    EXPECT_EQ(e.GetErrorMessage(), u"代理模式无法调用启动循环。");
  }
}

TEST_F(ThreadRunnerTest, AThousandPostsFromAnotherThreadRunInOrderOnTheOwnerWithFewWakeUps) {
  std::vector<int> ran;
  std::vector<std::thread::id> threads;
  std::thread poster([&] {
    for (int i = 0; i < 1000; ++i) {
      ASSERT_EQ(runner_->PostTask([&, i] {
        ran.push_back(i);
        threads.push_back(std::this_thread::get_id());
      }),
                S_OK);
    }
  });
  poster.join();
  EXPECT_LE(runner_->GetWakeMessageCount(), 2u) << "later posts ride on the pending wake-up";
  Pump();
  ASSERT_EQ(ran.size(), 1000u);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(ran[i], i);
    ASSERT_EQ(threads[i], std::this_thread::get_id());
  }
  EXPECT_LE(runner_->GetWakeMessageCount(), 4u);
}

TEST_F(ThreadRunnerTest, AModalLoopInsideATaskKeepsTheQueueMoving) {
  std::vector<std::string> order;
  bool modal_done = false;
  Post([&] {
    order.push_back("A opens a dialog");
    vq::win::Msg m;
    while (!modal_done && vq::win::get_message(&m, vq::win::Hwnd{}, 0, 0) > 0)
      vq::win::dispatch_message(&m);
    order.push_back("A's dialog closed");
  });
  Post([&] { order.push_back("B"); });
  Post([&] {
    order.push_back("C closes the dialog");
    modal_done = true;
  });
  Pump();
  EXPECT_EQ(order, (std::vector<std::string>{"A opens a dialog", "B", "C closes the dialog", "A's dialog closed"}));
  Post([&] { order.push_back("D"); });
  Pump();
  EXPECT_EQ(order.back(), "D");
}

TEST_F(ThreadRunnerTest, AnIdleModalLoopDoesNotSpin) {
  int nested_messages = 0;
  bool b_ran = false;
  Post([&] {
    // A modal loop that pumps until its queue is empty; a wake-up that
    // re-posts itself for ever would keep it from ever getting there.
    vq::win::Msg m;
    while (nested_messages < 100 && vq::win::peek_message(&m, vq::win::Hwnd{}, 0, 0, vq::win::PM_REMOVE)) {
      vq::win::dispatch_message(&m);
      ++nested_messages;
    }
  });
  Post([&] { b_ran = true; });
  Pump();
  EXPECT_TRUE(b_ran);
  EXPECT_LT(nested_messages, 10);
}

TEST_F(ThreadRunnerTest, CloseAndWaitCodes) {
  EXPECT_EQ(runner_->CloseAndWait(INT64_MAX), E_UNEXPECTED) << "on the runner's own thread";
  int ran = 0;
  for (int i = 0; i < 3; ++i)
    Post([&] { ++ran; });
  HRESULT zero_wait = S_OK;
  std::thread([&] { zero_wait = runner_->CloseAndWait(0); }).join();
  EXPECT_EQ(zero_wait, static_cast<HRESULT>(0x800705B4));
  RefPtr<TaskEntry> late = Post([&] { ADD_FAILURE() << "posted after closing"; });
  EXPECT_EQ(last_post_, static_cast<HRESULT>(0x800704C7));
  EXPECT_EQ(late->GetErrorCode(), static_cast<HRESULT>(0x800704C7));

  HRESULT waited = E_PENDING;
  std::thread closer([&] { waited = runner_->CloseAndWait(INT64_MAX); });
  Pump();
  closer.join();
  EXPECT_EQ(waited, S_OK);
  EXPECT_EQ(ran, 3) << "tasks queued before closing still run";
}

TEST_F(ThreadRunnerTest, StopCancelsWhatIsQueued) {
  std::vector<RefPtr<TaskEntry>> queued;
  for (int i = 0; i < 3; ++i)
    queued.push_back(Post([] { ADD_FAILURE() << "ran after Stop"; }));
  EXPECT_EQ(runner_->Stop(), S_OK);
  Pump();
  for (const RefPtr<TaskEntry>& e : queued)
    EXPECT_EQ(e->GetErrorCode(), static_cast<HRESULT>(0x800704C7));
  Post([] {});
  EXPECT_EQ(last_post_, static_cast<HRESULT>(0x800704C7));
}

TEST_F(ThreadRunnerTest, ARunnerNobodyHoldsCancelsItsQueue) {
  RefPtr<TaskEntry> queued = Post([] { ADD_FAILURE() << "ran after its runner was released"; });
  runner_.Reset();
  EXPECT_EQ(queued->GetErrorCode(), static_cast<HRESULT>(0x800704C7));
  Pump();
  EXPECT_FALSE(TaskRunner::GetCurrent());
}

TEST_F(ThreadRunnerTest, TaskResults) {
  RefPtr<TaskEntry> ok = Post([] {});
  RefPtr<TaskEntry> canceled = Post([] { throw OperationCanceledException(); });
  RefPtr<TaskEntry> skipped = Post([] { ADD_FAILURE() << "canceled before it ran"; });
  EXPECT_TRUE(skipped->Cancel());
  EXPECT_FALSE(skipped->Cancel()) << "only the first cancel counts";
  EXPECT_EQ(ok->GetErrorCode(), E_PENDING);
  Pump();
  EXPECT_EQ(ok->GetErrorCode(), S_OK);
  EXPECT_EQ(canceled->GetErrorCode(), static_cast<HRESULT>(0x800704C7));
  EXPECT_EQ(skipped->GetErrorCode(), static_cast<HRESULT>(0x800704C7));
}

TEST_F(ThreadRunnerTest, TimersBelowOneMillisecondAreRefused) {
  EXPECT_FALSE(runner_->CreateTimer(9'999, [] { return false; }));
  EXPECT_FALSE(runner_->CreateTimer(kMs, nullptr));
  EXPECT_TRUE(runner_->CreateTimer(kMs, [] { return false; }));
}

TEST_F(ThreadRunnerTest, ATimerThatReturnsFalseRunsOnce) {
  std::vector<int64_t> runs;
  RefPtr<Timer> timer = runner_->CreateTimer(30 * kMs, [&] {
    runs.push_back(NowMs());
    return false;
  });
  EXPECT_EQ(timer->GetErrorCode(), E_PENDING);
  for (int i = 0; i < 200; ++i)
    Advance(1);
  EXPECT_EQ(runs, std::vector<int64_t>{1032}) << "due at 1030, in the 8-ms slot that ends at 1032";
  EXPECT_EQ(timer->GetErrorCode(), S_OK);
}

TEST_F(ThreadRunnerTest, ARepeatingTimerTakesItsNextPointBeforeTheHandlerRuns) {
  std::vector<int64_t> runs;
  RefPtr<Timer> timer = runner_->CreateTimer(30 * kMs, [&] {
    runs.push_back(NowMs());
    clock_.advance(milliseconds(5));  // a slow handler
    return runs.size() < 3;
  });
  for (int i = 0; i < 200; ++i)
    Advance(1);
  // 1032 + 30 = 1062 (not 1037 + 30) falls in the slot ending at 1064.
  EXPECT_EQ(runs, (std::vector<int64_t>{1032, 1064, 1096}));
}

TEST_F(ThreadRunnerTest, ASeventyMinuteTimerFiresOnTimeAfterCascading) {
  const int64_t due = NowMs() + 70 * 60 * 1000;
  int64_t fired_at = -1;
  RefPtr<Timer> timer = runner_->CreateTimer(70LL * 60 * 10'000'000, [&] {
    fired_at = NowMs();
    return false;
  });
  while (NowMs() + 1000 < due)
    Advance(1000);
  EXPECT_EQ(fired_at, -1);
  while (fired_at < 0 && NowMs() < due + 100)
    Advance(1);
  EXPECT_GE(fired_at, due);
  EXPECT_LE(fired_at, due + 10) << "within the window timer's resolution";
}

TEST_F(ThreadRunnerTest, AHugeIntervalStaysFarAway) {
  // INT64_MAX x 100 ns in nanoseconds would wrap a 64-bit product into a
  // short (or past) due point; it saturates instead.
  RefPtr<Timer> timer = runner_->CreateTimer(INT64_MAX, [] {
    ADD_FAILURE() << "a wait for ever fired";
    return false;
  });
  ASSERT_TRUE(timer);
  EXPECT_EQ(timer->GetDuePoint(), INT64_MAX);
  for (int hour = 0; hour < 10; ++hour)
    Advance(3'600'000);
  EXPECT_EQ(timer->GetErrorCode(), E_PENDING);
}

TEST_F(ThreadRunnerTest, ATimerSetFromAnotherThreadFiresAtItsDueTime) {
  int64_t fired_at = -1;
  RefPtr<Timer> timer;
  std::thread([&] {
    timer = runner_->CreateTimer(40 * kMs, [&] {
      fired_at = NowMs();
      return false;
    });
  }).join();
  ASSERT_TRUE(timer);
  Pump();  // the owner thread takes the timer into its wheel
  for (int i = 0; i < 100; ++i)
    Advance(1);
  EXPECT_EQ(fired_at, 1040);
}

TEST_F(ThreadRunnerTest, ACanceledTimerNeverRuns) {
  RefPtr<Timer> timer = runner_->CreateTimer(20 * kMs, [] {
    ADD_FAILURE() << "canceled timer ran";
    return false;
  });
  EXPECT_TRUE(timer->Cancel());
  EXPECT_EQ(timer->GetErrorCode(), static_cast<HRESULT>(0x800704C7));
  for (int i = 0; i < 50; ++i)
    Advance(1);
}

}  // namespace
}  // namespace YY::Base::Threading
