#include "yybase/threading/sequenced_task_runner.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>
#include <vector>

#include "platform/clock/scoped_manual_clock.h"
#include "platform/thread/address_wait.h"
#include "platform/thread/event.h"
#include "platform/thread/thread_name.h"
#include "yybase/threading/timer.h"

namespace YY::Base::Threading {
namespace {

using Memory::MakeRefPtr;
using Memory::RefPtr;
using vq::platform::ManualResetEvent;

constexpr HRESULT kCanceledCode = static_cast<HRESULT>(0x800704C7);

// Blocks until the entry has finished one way or the other.
HRESULT WaitForEntry(const RefPtr<TaskEntry>& entry) {
  while (entry->GetErrorCode() == E_PENDING)
    (void)vq::platform::wait_on_address(entry->ErrorCodeWord(), E_PENDING);
  return entry->GetErrorCode();
}

RefPtr<TaskEntry> Post(const RefPtr<SequencedTaskRunner>& runner, std::function<void()> body,
                       HRESULT* posted = nullptr) {
  RefPtr<TaskEntry> entry = MakeRefPtr<TaskEntry>(std::move(body));
  const HRESULT hr = runner->PostTaskInternal(entry);
  if (posted)
    *posted = hr;
  return entry;
}

TEST(SequencedRunner, RunsInOrderOneAtATimeAsItsPoolThreadsCurrentRunner) {
  RefPtr<SequencedTaskRunner> runner = SequencedTaskRunner::Create(u"WebViewManger异步");
  ASSERT_EQ(runner->GetStyle(), 1u);
  std::vector<int> ran;
  std::atomic<int> inside{0};
  bool overlapped = false, current_ok = true;
  std::string name;
  RefPtr<TaskEntry> last;
  for (int i = 0; i < 300; ++i) {
    last = Post(runner, [&, i] {
      overlapped |= inside.fetch_add(1) != 0;
      current_ok &= SequencedTaskRunner::GetCurrent() == runner && !ThreadTaskRunner::GetCurrent();
      if (i == 0)
        name = vq::platform::current_thread_name();
      ran.push_back(i);
      inside.fetch_sub(1);
    });
  }
  EXPECT_EQ(WaitForEntry(last), S_OK);
  ASSERT_EQ(ran.size(), 300u);
  for (int i = 0; i < 300; ++i)
    ASSERT_EQ(ran[i], i);
  EXPECT_FALSE(overlapped);
  EXPECT_TRUE(current_ok);
  EXPECT_EQ(name, "WebViewManger") << "the runner's name, cut to what Linux keeps";
  EXPECT_FALSE(SequencedTaskRunner::GetCurrent()) << "only inside its tasks";
}

TEST(SequencedRunner, CloseAndWaitWaitsForTheQueuedTasks) {
  RefPtr<SequencedTaskRunner> runner = SequencedTaskRunner::Create(u"");
  ManualResetEvent gate;
  std::atomic<int> ran{0};
  HRESULT from_inside = S_OK;
  Post(runner, [&] {
    gate.wait();
    from_inside = runner->CloseAndWait(INT64_MAX);
    ++ran;
  });
  for (int i = 0; i < 50; ++i)
    Post(runner, [&] { ++ran; });
  EXPECT_EQ(runner->CloseAndWait(0), static_cast<HRESULT>(0x800705B4));
  HRESULT refused = S_OK;
  RefPtr<TaskEntry> late = Post(
      runner, [] { ADD_FAILURE() << "posted after closing"; }, &refused);
  EXPECT_EQ(refused, kCanceledCode);
  EXPECT_EQ(late->GetErrorCode(), kCanceledCode);
  gate.set();
  EXPECT_EQ(runner->CloseAndWait(INT64_MAX), S_OK);
  EXPECT_EQ(ran, 51);
  EXPECT_EQ(from_inside, E_UNEXPECTED) << "a runner cannot wait for itself";
}

TEST(SequencedRunner, StopCancelsWhatIsQueued) {
  RefPtr<SequencedTaskRunner> runner = SequencedTaskRunner::Create(u"");
  ManualResetEvent started, gate;
  RefPtr<TaskEntry> first = Post(runner, [&] {
    started.set();
    gate.wait();
  });
  RefPtr<TaskEntry> queued = Post(runner, [] { ADD_FAILURE() << "ran after Stop"; });
  started.wait();
  EXPECT_EQ(runner->Stop(), S_OK);
  gate.set();
  EXPECT_EQ(WaitForEntry(first), S_OK);
  EXPECT_EQ(WaitForEntry(queued), kCanceledCode);
}

TEST(SequencedRunner, ARunnerNobodyHoldsCancelsItsQueue) {
  RefPtr<SequencedTaskRunner> runner = SequencedTaskRunner::Create(u"");
  ManualResetEvent gate;
  Post(runner, [&] { gate.wait(); });
  RefPtr<TaskEntry> queued = Post(runner, [] { ADD_FAILURE() << "ran after its runner was released"; });
  runner.Reset();
  gate.set();
  EXPECT_EQ(WaitForEntry(queued), kCanceledCode);
}

class SequencedTimerTest : public ::testing::Test {
 protected:
  vq::platform::ScopedManualClock clock_{vq::platform::Nanos{1'000'000'000}};
};

TEST_F(SequencedTimerTest, TimersComeThroughTheDispatcherAtTheirDueTime) {
  RefPtr<SequencedTaskRunner> runner = SequencedTaskRunner::Create(u"");
  std::atomic<int> runs{0};
  ManualResetEvent ran[3];
  RefPtr<Timer> timer = runner->CreateTimer(30 * 10'000, [&] {
    const int n = ++runs;
    ran[n - 1].set();
    return n < 3;
  });
  ASSERT_TRUE(timer);
  clock_.advance(std::chrono::milliseconds(29));
  EXPECT_EQ(runs, 0);
  clock_.advance(std::chrono::milliseconds(1));  // hands the timer to the runner before it returns
  ran[0].wait();
  // Its next point is 1060 whether or not it is armed again yet: a timer
  // armed after its point runs at once.
  clock_.advance(std::chrono::milliseconds(30));
  ran[1].wait();
  EXPECT_TRUE(timer->Cancel());
  clock_.advance(std::chrono::milliseconds(60));
  EXPECT_EQ(runs, 2) << "canceled before its third run";
}

}  // namespace
}  // namespace YY::Base::Threading
