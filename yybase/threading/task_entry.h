// One posted task: a body, a canceled flag and an error code that is
// E_PENDING until the task has finished (then S_OK, the body's result, or
// 0x800704C7 when it was canceled). Threads may wait for the code to change
// (ErrorCodeWord with platform/thread/address_wait.h).
//
// Run happens on the runner the entry was posted to. A canceled entry does
// not run its body. A body that throws OperationCanceledException ends the
// task as canceled; any other exception passes through to the runner's
// thread, so bodies must not throw anything else.
#pragma once

#include <atomic>
#include <functional>

#include "yybase/base/hresult.h"
#include "yybase/memory/ref_ptr.h"

namespace YY::Base::Threading {

class TaskRunner;

class TaskEntry : public Memory::RefValue {
 public:
  static constexpr uint32_t kCanceledFlag = 1u << 2;

  explicit TaskEntry(std::function<void()> body = {});
  ~TaskEntry() override;

  // Marks the entry canceled; when this call did so, a pending error code
  // becomes 0x800704C7. True when this call canceled it.
  virtual bool Cancel();
  virtual HRESULT Run();

  bool IsCanceled() const { return (flags_.load() & kCanceledFlag) != 0; }
  HRESULT GetErrorCode() const { return error_code_.load(); }
  const std::atomic<int32_t>& ErrorCodeWord() const { return error_code_; }
  Memory::RefPtr<TaskRunner> GetRunner() const;
  bool HasRunner() const { return static_cast<bool>(runner_); }

  // For runners: the entry belongs to `runner` from now on.
  void SetRunner(Memory::WeakPtr<TaskRunner> runner);
  // Replaces E_PENDING by `code` (a finished code stays) and wakes waiters.
  void CompletePending(HRESULT code);
  // Back to E_PENDING, for an entry that is posted or armed again; a
  // canceled entry keeps 0x800704C7.
  void SetPending();

 protected:
  // Runs the body; OperationCanceledException becomes 0x800704C7.
  HRESULT RunBody(const std::function<void()>& body);

 private:
  std::atomic<uint32_t> flags_{0};
  std::atomic<int32_t> error_code_{E_PENDING};
  std::function<void()> body_;
  Memory::WeakPtr<TaskRunner> runner_;
};

}  // namespace YY::Base::Threading
