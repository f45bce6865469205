// The process-wide dispatcher, made on first use: it keeps the timers of
// runners without a timing wheel and the handle waits of every runner on the
// platform's poll waiter thread (platform/wait/poll_waiter.h), in place of
// timer-queue timers and registered waits, and binds descriptors for
// asynchronous I/O.
//
// Nothing it keeps runs user code on the waiter thread: a due timer is posted
// to its runner (or run on the thread pool when it has none), and a finished
// wait only completes its operation, whose handlers move the work to a runner.
#pragma once

#include "yybase/base/hresult.h"
#include "yybase/memory/ref_ptr.h"

namespace YY::Base::Threading {

class Timer;
class WaitAsyncOperation;

class TaskRunnerDispatch {
 public:
  virtual ~TaskRunnerDispatch() = default;

  // Prepares a descriptor for asynchronous transfers; false for an invalid
  // one.
  virtual bool BindIo(int fd) = 0;
  // Keeps the timer until its due point, then hands it to its runner: posted
  // when the runner lives, completed with 0x800704C7 when it is gone or the
  // timer was canceled, run on the thread pool when it has no runner.
  virtual void DispatchTimer(Memory::RefPtr<Timer> timer) = 0;
  // Arms a handle wait: completes the operation with WAIT_OBJECT_0 when the
  // handle is signalled or WAIT_TIMEOUT at its deadline. E_INVALIDARG without
  // a handle.
  virtual HRESULT DispatchWait(Memory::RefPtr<WaitAsyncOperation> operation) = 0;
  virtual void Reserved() {}

  static TaskRunnerDispatch& Get();
};

}  // namespace YY::Base::Threading
