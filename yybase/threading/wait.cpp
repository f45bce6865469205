#include "yybase/threading/wait.h"

#include "platform/wait/poll_waiter.h"
#include "yybase/base/exception.h"
#include "yybase/threading/task_runner.h"
#include "yybase/threading/time.h"

namespace YY::Base::Threading {

bool WaitAsyncOperation::Cancel() {
  if (!MarkCanceled())
    return false;
  const int64_t registration = registration_.load();
  if (registration == kSettingUp) {
    if (Memory::RefPtr<TaskRunner> runner = runner_.Lock())
      runner->CancelWaitInternal(this);
  } else if (registration > 0) {
    int64_t expected = registration;
    if (registration_.compare_exchange_strong(expected, 0) && vq::platform::remove_wait(registration))
      ReleaseWeak(this);  // the registration's reference
  }
  NotifyCompleted(kCanceled);
  return true;
}

void WaitAsyncOperation::Rearm(int64_t deadline) {
  deadline_.store(deadline);
  ResetResult();
}

bool Wait::Cancel() {
  const bool canceled = TaskEntry::Cancel();
  if (operation_)
    operation_->Cancel();
  return canceled;
}

void Wait::OnCompleted(AsyncOperation<uint32_t>*, AsyncStatus status) {
  // The handler always runs on the runner; the wait thread only posts.
  if (status != AsyncStatus::Completed)
    return;
  if (Memory::RefPtr<TaskRunner> runner = GetRunner())
    TaskRunner::PostTaskFromOtherThread(std::move(runner), Memory::RefPtr<TaskEntry>(this));
}

HRESULT Wait::Run() {
  if (IsCanceled()) {
    // Posting sets the code back to pending; a canceled entry still ends.
    CompletePending(kCanceled);
    return kCanceled;
  }
  const int64_t next_deadline = DeadlineAfter(timeout_);
  uint32_t result = 0;
  bool again = false;
  try {
    result = operation_->GetResults();
    again = handler_(result);
  } catch (const OperationCanceledException&) {
    CompletePending(kCanceled);
    return kCanceled;
  }
  CompletePending(static_cast<HRESULT>(result));
  Memory::RefPtr<TaskRunner> runner = GetRunner();
  if (!again || !runner || IsCanceled())
    return S_OK;
  operation_->Rearm(next_deadline);
  SetPending();
  const HRESULT armed = runner->SetWaitInternal(operation_);
  operation_->AddCompletedHandler(this);
  if (IsCanceled())
    operation_->Cancel();  // Cancel came while the operation was being re-armed
  return armed;
}

}  // namespace YY::Base::Threading
