// Handle waits on a task runner.
//
// WaitAsyncOperation is one armed wait on a handle (an eventfd event, a pidfd
// process: platform/wait/wait_handle.h) with a deadline (a performance-counter
// point; -1 none, 0 poll once). Its result is WAIT_OBJECT_0 (0) when the
// handle was signalled or WAIT_TIMEOUT (258) when the deadline came first;
// it fails with HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE) when the descriptor
// is not open. The dispatcher's poll waiter completes it; Cancel takes it
// back from the waiter at once.
//
// Wait (made by TaskRunner::CreateWait) is a repeating handle wait: each time
// its operation completes it posts itself to its runner, which calls the
// handler with the result there; while the handler returns true (and the
// runner lives) the operation is armed again with a fresh deadline taken
// before the handler ran. Cancel ends it; a handler's
// OperationCanceledException ends it as canceled.
#pragma once

#include <atomic>
#include <functional>

#include "platform/wait/wait_handle.h"
#include "yybase/threading/async_operation.h"
#include "yybase/threading/task_entry.h"
#include "yybase/threading/task_runner.h"

namespace YY::Base::Threading {

class WaitAsyncOperation final : public AsyncOperationImpl<uint32_t> {
 public:
  WaitAsyncOperation(vq::platform::WaitHandle handle, int64_t deadline, Memory::WeakPtr<TaskRunner> runner)
      : handle_(handle), deadline_(deadline), runner_(std::move(runner)) {}

  bool Cancel() override;

  vq::platform::WaitHandle GetHandle() const { return handle_; }
  int64_t GetDeadline() const { return deadline_.load(); }
  // Back to Started and E_PENDING with a new deadline, for the next round.
  void Rearm(int64_t deadline);

 private:
  friend class TaskRunnerDispatchImpl;
  static constexpr int64_t kSettingUp = -1;

  // 0 none, kSettingUp while the dispatcher registers it, else the waiter's
  // registration id (which holds a weak reference on this operation).
  std::atomic<int64_t> registration_{0};
  vq::platform::WaitHandle handle_;
  std::atomic<int64_t> deadline_;
  Memory::WeakPtr<TaskRunner> runner_;
};

class Wait final : public TaskEntry, public AsyncOperationCompletedHandler<uint32_t> {
 public:
  Wait(int64_t timeout, std::function<bool(uint32_t)> handler) : timeout_(timeout), handler_(std::move(handler)) {}

  bool Cancel() override;
  HRESULT Run() override;
  void OnCompleted(AsyncOperation<uint32_t>* operation, AsyncStatus status) override;
  void AddHandlerRef() override { AddRef(); }
  void ReleaseHandlerRef() override { Release(); }

 private:
  friend class TaskRunner;

  Memory::RefPtr<WaitAsyncOperation> operation_;  // set once, before the first arming
  int64_t timeout_;
  std::function<bool(uint32_t)> handler_;
};

}  // namespace YY::Base::Threading
