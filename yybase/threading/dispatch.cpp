#include "yybase/threading/dispatch.h"

#include "platform/fd/nonblocking_io.h"
#include "platform/thread/thread_pool.h"
#include "platform/wait/poll_waiter.h"
#include "yybase/threading/task_runner.h"
#include "yybase/threading/time.h"
#include "yybase/threading/timer.h"
#include "yybase/threading/wait.h"

namespace YY::Base::Threading {

using vq::platform::WaitOutcome;

class TaskRunnerDispatchImpl final : public TaskRunnerDispatch {
 public:
  bool BindIo(int fd) override { return vq::platform::set_nonblocking(fd); }

  void DispatchTimer(Memory::RefPtr<Timer> timer) override;
  HRESULT DispatchWait(Memory::RefPtr<WaitAsyncOperation> operation) override;

 private:
  static void TimerExpired(Timer* timer);
  static void WaitFinished(WaitAsyncOperation* operation, WaitOutcome outcome);
  static void Unregister(WaitAsyncOperation* operation, int64_t registration);
};

TaskRunnerDispatch& TaskRunnerDispatch::Get() {
  static TaskRunnerDispatchImpl* instance = new TaskRunnerDispatchImpl;
  return *instance;
}

// Takes over the reference the dispatcher held on the timer.
void TaskRunnerDispatchImpl::TimerExpired(Timer* timer) {
  int64_t registration = timer->slot_.load();
  if (registration > 0)
    timer->slot_.compare_exchange_strong(registration, 0);
  Memory::RefPtr<Timer> held = Memory::RefPtr<Timer>::Adopt(timer);
  if (timer->IsCanceled()) {
    timer->CompletePending(kCanceled);
  } else if (timer->HasRunner()) {
    if (Memory::RefPtr<TaskRunner> runner = timer->GetRunner())
      TaskRunner::PostTaskFromOtherThread(std::move(runner), std::move(held));
    else
      timer->CompletePending(kCanceled);
  } else {
    Timer* raw = held.Detach();
    if (!vq::platform::submit_to_thread_pool([raw] {
          raw->Run();
          raw->Release();
        })) {
      raw->CompletePending(E_OUTOFMEMORY);
      raw->Release();
    }
  }
}

void TaskRunnerDispatchImpl::DispatchTimer(Memory::RefPtr<Timer> timer) {
  // A timer armed again forgets its earlier registration.
  const int64_t earlier = timer->slot_.exchange(0);
  if (earlier > 0 && vq::platform::remove_wait(earlier))
    timer->Release();
  const int64_t due = timer->GetDuePoint();
  if (due <= QueryPerformanceCounter()) {
    TimerExpired(timer.Detach());
    return;
  }
  Timer* raw = timer.Detach();
  const uint64_t id =
      vq::platform::add_wait({vq::platform::WaitHandle{}, POLLIN, vq::platform::Nanos(PointToClockNanoseconds(due))},
                             [raw](WaitOutcome, short) { TimerExpired(raw); });
  if (id == 0) {
    raw->CompletePending(E_UNEXPECTED);
    raw->Release();
    return;
  }
  // When it fired already the slot keeps a stale id, which removes nothing.
  int64_t none = 0;
  raw->slot_.compare_exchange_strong(none, static_cast<int64_t>(id));
}

void TaskRunnerDispatchImpl::Unregister(WaitAsyncOperation* operation, int64_t registration) {
  if (registration > 0 && operation->registration_.compare_exchange_strong(registration, 0) &&
      vq::platform::remove_wait(static_cast<uint64_t>(registration)))
    Memory::RefValue::ReleaseWeak(operation);
}

// Holds the registration's weak reference, which it drops.
void TaskRunnerDispatchImpl::WaitFinished(WaitAsyncOperation* operation, WaitOutcome outcome) {
  if (Memory::RefValue::TryAddRef(operation)) {
    Memory::RefPtr<WaitAsyncOperation> alive = Memory::RefPtr<WaitAsyncOperation>::Adopt(operation);
    int64_t registration = operation->registration_.load();
    if (registration > 0)
      operation->registration_.compare_exchange_strong(registration, 0);
    // A canceled operation stays canceled: completion loses the race.
    if (outcome == WaitOutcome::Failed)
      operation->TrySetError(HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE));
    else
      operation->TrySetCompleted(outcome == WaitOutcome::TimedOut ? vq::platform::WAIT_TIMEOUT
                                                                  : vq::platform::WAIT_OBJECT_0);
  }
  Memory::RefValue::ReleaseWeak(operation);
}

HRESULT TaskRunnerDispatchImpl::DispatchWait(Memory::RefPtr<WaitAsyncOperation> operation) {
  const vq::platform::WaitHandle handle = operation->GetHandle();
  if (!handle.valid())
    return E_INVALIDARG;
  Unregister(operation.Get(), operation->registration_.exchange(WaitAsyncOperation::kSettingUp));
  const int64_t deadline = operation->GetDeadline();
  const bool time_left =
      deadline == -1 || (deadline != 0 && DurationBetween(QueryPerformanceCounter(), deadline) >= k100nsPerMillisecond);
  if (!time_left) {
    operation->registration_.store(0);
    const uint32_t now = vq::platform::wait_for_single_object(handle, std::chrono::milliseconds(0));
    if (now == vq::platform::WAIT_FAILED)
      operation->TrySetError(HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE));
    else
      operation->TrySetCompleted(now);
    return S_OK;
  }
  Memory::RefValue::AddWeakRef(operation.Get());
  WaitAsyncOperation* raw = operation.Get();
  const std::optional<vq::platform::Nanos> until =
      deadline == -1 ? std::nullopt : std::optional(vq::platform::Nanos(PointToClockNanoseconds(deadline)));
  const uint64_t id = vq::platform::add_wait({handle, POLLIN, until},
                                             [raw](WaitOutcome outcome, short) { WaitFinished(raw, outcome); });
  if (id == 0) {
    operation->registration_.store(0);
    Memory::RefValue::ReleaseWeak(operation.Get());
    operation->TrySetError(E_UNEXPECTED);
    return E_UNEXPECTED;
  }
  int64_t setting_up = WaitAsyncOperation::kSettingUp;
  if (operation->registration_.compare_exchange_strong(setting_up, static_cast<int64_t>(id)) &&
      operation->GetStatus() == AsyncStatus::Canceled)
    Unregister(raw, static_cast<int64_t>(id));  // Cancel came while we were registering
  return S_OK;
}

}  // namespace YY::Base::Threading
