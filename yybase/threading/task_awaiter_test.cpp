#include "yybase/threading/task_awaiter.h"

#include <gtest/gtest.h>

#include <thread>

#include "yybase/base/exception.h"
#include "yybase/threading/thread_runner_fixture.h"

namespace YY::Base::Threading {
namespace {

using Memory::MakeRefPtr;
using Memory::RefPtr;

// What one coroutine did: where it resumed, and whether its frame is gone.
struct Trace {
  bool resumed = false;
  bool frame_destroyed = false;
  std::thread::id resumed_on;
  long value = 0;
};

// Lives in the coroutine's frame and reports its destruction.
struct FrameGuard {
  Trace* trace;
  ~FrameGuard() { trace->frame_destroyed = true; }
};

Task<long> AwaitOnce(RefPtr<AsyncOperationImpl<long>> op, Trace* trace) {
  FrameGuard guard{trace};
  const long value = co_await op;
  trace->resumed = true;
  trace->resumed_on = std::this_thread::get_id();
  trace->value = value;
  co_return value + 1;
}

class TaskAwaiterTest : public testing::ThreadRunnerFixture {};

TEST_F(TaskAwaiterTest, AnAwaiterResumesOnItsRunnerWhenTheOperationCompletesElsewhere) {
  auto op = MakeRefPtr<AsyncOperationImpl<long>>();
  Trace trace;
  Task<long> task = AwaitOnce(op, &trace);
  EXPECT_FALSE(trace.resumed);
  std::thread([op] { op->TrySetCompleted(535); }).join();
  EXPECT_FALSE(trace.resumed) << "resumption is posted to the runner";
  PumpUntil([&] { return trace.resumed; });
  EXPECT_EQ(trace.resumed_on, std::this_thread::get_id());
  EXPECT_EQ(trace.value, 535);
  EXPECT_TRUE(trace.frame_destroyed) << "the coroutine ran to its end";
  EXPECT_EQ(task.GetResults(), 536);
}

TEST_F(TaskAwaiterTest, AFinishedOperationDoesNotSuspend) {
  auto op = MakeRefPtr<AsyncOperationImpl<long>>();
  op->TrySetCompleted(7);
  Trace trace;
  Task<long> task = AwaitOnce(op, &trace);
  EXPECT_TRUE(trace.resumed);
  EXPECT_EQ(task.GetResults(), 8);
}

TEST_F(TaskAwaiterTest, ACoroutineIsDestroyedNotResumedWhenItsRunnerIsGoneOrItsOperationCanceled) {
  enum class Way { RunnerGone, Canceled, CanceledBeforeTheAwait };
  struct Case {
    const char* name;
    Way way;
  } cases[] = {{"runner gone", Way::RunnerGone},
               {"operation canceled", Way::Canceled},
               {"operation canceled before the await", Way::CanceledBeforeTheAwait}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!runner_)
      runner_ = ThreadTaskRunnerProxyImpl::CreateForCurrentThread();
    auto op = MakeRefPtr<AsyncOperationImpl<long>>();
    if (c.way == Way::CanceledBeforeTheAwait)
      op->Cancel();
    Trace trace;
    Task<long> task = AwaitOnce(op, &trace);
    if (c.way == Way::Canceled) {
      op->Cancel();
    } else if (c.way == Way::RunnerGone) {
      runner_.Reset();
      Pump();
      op->TrySetCompleted(1);
    }
    EXPECT_FALSE(trace.resumed);
    EXPECT_TRUE(trace.frame_destroyed);
    EXPECT_EQ(task.GetStatus(), AsyncStatus::Canceled) << "its own task ends as canceled";
  }
}

TEST_F(TaskAwaiterTest, AFailureThrowsInTheCoroutineAndFailsItsTask) {
  auto op = MakeRefPtr<AsyncOperationImpl<long>>();
  Trace trace;
  Task<long> task = AwaitOnce(op, &trace);
  op->TrySetError(E_INVALIDARG);
  Pump();
  EXPECT_FALSE(trace.resumed);
  EXPECT_TRUE(trace.frame_destroyed);
  EXPECT_EQ(task.GetStatus(), AsyncStatus::Error);
  EXPECT_EQ(task->GetErrorCode(), E_INVALIDARG);
}

}  // namespace
}  // namespace YY::Base::Threading
