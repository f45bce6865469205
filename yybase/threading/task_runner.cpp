#include "yybase/threading/task_runner.h"

#include <new>

#include "yybase/threading/dispatch.h"
#include "yybase/threading/time.h"
#include "yybase/threading/timer.h"
#include "yybase/threading/wait.h"

namespace YY::Base::Threading {
namespace {

std::atomic<uint32_t> g_next_runner_id{1};
thread_local Memory::WeakPtr<TaskRunner> t_current;

}  // namespace

TaskRunner::TaskRunner() : runner_id_(g_next_runner_id.fetch_add(1)) {}

Memory::RefPtr<TaskRunner> TaskRunner::GetCurrent() { return t_current.Lock(); }

void TaskRunner::SetCurrent(TaskRunner* runner) { t_current = Memory::WeakPtr<TaskRunner>(runner); }

Memory::RefPtr<SequencedTaskRunner> SequencedTaskRunner::GetCurrent() {
  Memory::RefPtr<TaskRunner> current = TaskRunner::GetCurrent();
  if (!current || !(current->GetStyle() & kStyleSequenced))
    return {};
  return Memory::RefPtr<SequencedTaskRunner>(dynamic_cast<SequencedTaskRunner*>(current.Get()));
}

Memory::RefPtr<ThreadTaskRunner> ThreadTaskRunner::GetCurrent() {
  Memory::RefPtr<TaskRunner> current = TaskRunner::GetCurrent();
  if (!current || !(current->GetStyle() & kStyleThreadBound))
    return {};
  return Memory::RefPtr<ThreadTaskRunner>(dynamic_cast<ThreadTaskRunner*>(current.Get()));
}

// The poster's reference goes when this returns: taken by value for that.
HRESULT TaskRunner::PostTaskLettingGo(Memory::RefPtr<TaskEntry> entry,
                                      Memory::RefPtr<TaskRunner>) {  // NOLINT(performance-unnecessary-value-param)
  return PostTaskInternal(std::move(entry));
}

HRESULT TaskRunner::PostTaskFromOtherThread(Memory::RefPtr<TaskRunner> runner, Memory::RefPtr<TaskEntry> entry) {
  if (!entry)
    return E_INVALIDARG;
  if (!runner) {
    entry->Cancel();
    return kCanceled;
  }
  TaskRunner* target = runner.Get();
  return target->PostTaskLettingGo(std::move(entry), std::move(runner));
}

HRESULT TaskRunner::PostTaskFromOtherThread(const Memory::WeakPtr<TaskRunner>& runner,
                                            Memory::RefPtr<TaskEntry> entry) {
  return PostTaskFromOtherThread(runner.Lock(), std::move(entry));
}

HRESULT TaskRunner::PostTaskFromOtherThread(Memory::RefPtr<TaskRunner> runner, std::function<void()> task) {
  Memory::RefPtr<TaskEntry> entry;
  try {
    entry = Memory::MakeRefPtr<TaskEntry>(std::move(task));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return PostTaskFromOtherThread(std::move(runner), std::move(entry));
}

HRESULT TaskRunner::PostTask(std::function<void()> task) {
  Memory::RefPtr<TaskEntry> entry;
  try {
    entry = Memory::MakeRefPtr<TaskEntry>(std::move(task));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return PostTaskInternal(std::move(entry));
}

Memory::RefPtr<Timer> TaskRunner::CreateTimer(int64_t interval, std::function<bool()> handler) {
  if (interval < k100nsPerMillisecond || !handler)
    return {};
  Memory::RefPtr<Timer> timer;
  try {
    timer = Memory::MakeRefPtr<Timer>(interval, std::move(handler), AddDuration(QueryPerformanceCounter(), interval));
  } catch (const std::bad_alloc&) {
    return {};
  }
  if (FAILED(SetTimerInternal(timer)))
    return {};
  return timer;
}

HRESULT TaskRunner::SetTimerInternal(Memory::RefPtr<Timer> timer) {
  timer->SetRunner(Memory::WeakPtr<TaskRunner>(this));
  timer->SetPending();
  if (timer->IsCanceled()) {
    timer->CompletePending(kCanceled);
    return kCanceled;
  }
  if (DurationBetween(QueryPerformanceCounter(), timer->GetDuePoint()) >= k100nsPerMillisecond) {
    TaskRunnerDispatch::Get().DispatchTimer(std::move(timer));
    return S_OK;
  }
  return PostTaskInternal(std::move(timer));
}

Memory::RefPtr<Wait> TaskRunner::CreateWait(vq::platform::WaitHandle handle, int64_t timeout,
                                            std::function<bool(uint32_t)> handler) {
  if (!handle.valid() || !handler)
    return {};
  Memory::RefPtr<Wait> wait;
  try {
    wait = Memory::MakeRefPtr<Wait>(timeout, std::move(handler));
    wait->operation_ =
        Memory::MakeRefPtr<WaitAsyncOperation>(handle, DeadlineAfter(timeout), Memory::WeakPtr<TaskRunner>(this));
  } catch (const std::bad_alloc&) {
    return {};
  }
  wait->SetRunner(Memory::WeakPtr<TaskRunner>(this));
  wait->operation_->AddCompletedHandler(wait.Get());
  SetWaitInternal(wait->operation_);
  return wait;
}

HRESULT TaskRunner::SetWaitInternal(Memory::RefPtr<WaitAsyncOperation> operation) {
  const AsyncStatus status = operation->GetStatus();
  if (status == AsyncStatus::Canceled || (status != AsyncStatus::Completed && operation->IsCancellationRequested()))
    return kCanceled;
  return TaskRunnerDispatch::Get().DispatchWait(std::move(operation));
}

HRESULT TaskRunner::CancelWaitInternal(WaitAsyncOperation*) { return S_OK; }

}  // namespace YY::Base::Threading
