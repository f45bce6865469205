#include "yybase/threading/task_entry.h"

#include "platform/thread/address_wait.h"
#include "yybase/base/exception.h"
#include "yybase/threading/task_runner.h"

namespace YY::Base::Threading {

TaskEntry::TaskEntry(std::function<void()> body) : body_(std::move(body)) {}
TaskEntry::~TaskEntry() = default;

Memory::RefPtr<TaskRunner> TaskEntry::GetRunner() const { return runner_.Lock(); }
void TaskEntry::SetRunner(Memory::WeakPtr<TaskRunner> runner) { runner_ = std::move(runner); }

bool TaskEntry::Cancel() {
  if (flags_.fetch_or(kCanceledFlag) & kCanceledFlag)
    return false;
  CompletePending(kCanceled);
  return true;
}

void TaskEntry::CompletePending(HRESULT code) {
  int32_t expected = E_PENDING;
  if (error_code_.compare_exchange_strong(expected, code))
    vq::platform::wake_by_address_all(error_code_);
}

void TaskEntry::SetPending() {
  // A canceled entry keeps its final code: posting it again must not make a
  // waiter wait for a run that will never complete it.
  int32_t code = error_code_.load();
  while (!IsCanceled()) {
    if (error_code_.compare_exchange_weak(code, E_PENDING)) {
      if (IsCanceled())
        CompletePending(kCanceled);  // Cancel came in between
      return;
    }
  }
}

HRESULT TaskEntry::RunBody(const std::function<void()>& body) {
  try {
    if (body)
      body();
    return S_OK;
  } catch (const OperationCanceledException&) {
    return kCanceled;
  }
}

HRESULT TaskEntry::Run() {
  if (IsCanceled()) {
    // Posting sets the code back to pending; a canceled entry still ends.
    CompletePending(kCanceled);
    return kCanceled;
  }
  const HRESULT result = RunBody(body_);
  CompletePending(result);
  return result;
}

}  // namespace YY::Base::Threading
