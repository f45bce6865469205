#include "yybase/threading/timer.h"

#include "platform/wait/poll_waiter.h"
#include "yybase/base/exception.h"
#include "yybase/threading/task_runner.h"
#include "yybase/threading/time.h"

namespace YY::Base::Threading {

bool Timer::Cancel() {
  const bool canceled = TaskEntry::Cancel();
  // Take the timer back from the dispatcher; a timer in a wheel is dropped
  // when its slot comes up.
  int64_t registration = slot_.load();
  while (registration > 0 && !slot_.compare_exchange_weak(registration, 0)) {
  }
  if (registration > 0 && vq::platform::remove_wait(static_cast<uint64_t>(registration)))
    Release();  // the dispatcher's reference
  return canceled;
}

HRESULT Timer::Run() {
  if (IsCanceled()) {
    // Posting sets the code back to pending; a canceled entry still ends.
    CompletePending(kCanceled);
    return kCanceled;
  }
  if (interval_ < k100nsPerMillisecond) {
    const HRESULT result = RunBody([this] { handler_(); });
    CompletePending(result);
    return result;
  }
  const int64_t next = AddDuration(QueryPerformanceCounter(), interval_);
  bool again = false;
  try {
    again = handler_();
  } catch (const OperationCanceledException&) {
    CompletePending(kCanceled);
    return kCanceled;
  }
  CompletePending(S_OK);
  if (!again)
    return S_OK;
  Memory::RefPtr<TaskRunner> runner = GetRunner();
  if (!runner)
    return S_OK;
  due_ = next;
  return runner->SetTimerInternal(Memory::RefPtr<Timer>(this));
}

}  // namespace YY::Base::Threading
