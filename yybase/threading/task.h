// Tasks: handles on asynchronous operations, with continuations.
//
// Task<T> holds an AsyncOperation<T>. RunAsync(runner, f) runs f on a runner
// (on the thread pool without one) and completes the task with its result or
// its exception. task.Then(f) continues with f(result) and task.OnError(f)
// recovers from a failure with f(exception); both run f on the runner that
// was the creating thread's current runner (at once when that is the
// completing thread's runner, or on the completing thread when the creating
// thread had none). A continuation whose runner has gone ends with
// 0x800704C7; when its antecedent fails or is canceled, Then's continuation
// fails the same way (same code and exception) without calling f.
#pragma once

#include <exception>
#include <functional>
#include <new>
#include <type_traits>

#include "platform/thread/thread_pool.h"
#include "yybase/base/exception.h"
#include "yybase/threading/async_operation.h"
#include "yybase/threading/task_runner.h"

namespace YY::Base::Threading {

template <class T>
class Task;

namespace internal {

// Completes `op` with what `f(args...)` returns or throws.
template <class T, class F, class... Args>
void CompleteWith(AsyncOperationImpl<T>* op, F& f, Args&&... args) {
  try {
    if constexpr (std::is_void_v<T>) {
      f(std::forward<Args>(args)...);
      op->TrySetCompleted();
    } else {
      op->TrySetCompleted(f(std::forward<Args>(args)...));
    }
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    op->TrySetException(HresultOfException(e), e);
  }
}

// The failure of a finished operation as an exception.
inline std::exception_ptr FailureOf(AsyncInfo* op) {
  if (std::exception_ptr e = op->GetException())
    return e;
  if (op->GetStatus() == AsyncStatus::Canceled)
    return std::make_exception_ptr(OperationCanceledException(u"异步任务已经被取消。"));
  return std::make_exception_ptr(Exception(op->GetErrorCode(), u""));
}

inline HRESULT FailureCode(AsyncInfo* op) {
  const HRESULT code = op->GetErrorCode();
  return code == S_OK || code == E_PENDING ? E_UNEXPECTED : code;
}

// Shared by both continuation forms: runs `step` on the captured runner.
template <class T, class TAntecedent>
class ContinuationBase : public AsyncOperationImpl<T>, public AsyncOperationCompletedHandler<TAntecedent> {
 public:
  ContinuationBase() : runner_(TaskRunner::GetCurrent()), had_runner_(static_cast<bool>(runner_)) {}
  void AddHandlerRef() override { this->AddRef(); }
  void ReleaseHandlerRef() override { this->Release(); }

 protected:
  void Schedule(Memory::RefPtr<AsyncOperation<TAntecedent>> antecedent,
                void (*step)(ContinuationBase*, AsyncOperation<TAntecedent>*)) {
    if (!had_runner_) {
      step(this, antecedent.Get());
      return;
    }
    Memory::RefPtr<TaskRunner> runner = runner_.Lock();
    if (!runner) {
      this->TrySetError(kCanceled);
      return;
    }
    if (runner == TaskRunner::GetCurrent()) {
      step(this, antecedent.Get());
      return;
    }
    Memory::RefPtr<ContinuationBase> self(this);
    const HRESULT posted = TaskRunner::PostTaskFromOtherThread(
        std::move(runner), [self, antecedent, step] { step(self.Get(), antecedent.Get()); });
    if (FAILED(posted))
      this->TrySetError(posted);
  }

 private:
  Memory::WeakPtr<TaskRunner> runner_;
  bool had_runner_;
};

template <class TAntecedent, class T, class F>
class TaskContinueAsyncOperation final : public ContinuationBase<T, TAntecedent> {
 public:
  explicit TaskContinueAsyncOperation(F f) : f_(std::move(f)) {}

  void OnCompleted(AsyncOperation<TAntecedent>* antecedent, AsyncStatus status) override {
    if (status == AsyncStatus::Completed) {
      this->Schedule(Memory::RefPtr<AsyncOperation<TAntecedent>>(antecedent), &Step);
      return;
    }
    if (std::exception_ptr e = antecedent->GetException())
      this->TrySetException(FailureCode(antecedent), e);
    else
      this->TrySetError(FailureCode(antecedent));
  }

 private:
  static void Step(ContinuationBase<T, TAntecedent>* base, AsyncOperation<TAntecedent>* antecedent) {
    auto* self = static_cast<TaskContinueAsyncOperation*>(base);
    if constexpr (std::is_void_v<TAntecedent>) {
      CompleteWith<T>(self, self->f_);
    } else {
      CompleteWith<T>(self, self->f_, antecedent->GetResults());
    }
  }

  F f_;
};

template <class T, class F>
class TaskErrorAsyncOperation final : public ContinuationBase<T, T> {
 public:
  explicit TaskErrorAsyncOperation(F f) : f_(std::move(f)) {}

  void OnCompleted(AsyncOperation<T>* antecedent, AsyncStatus status) override {
    if (status != AsyncStatus::Completed) {
      this->Schedule(Memory::RefPtr<AsyncOperation<T>>(antecedent), &Recover);
      return;
    }
    const auto& token = antecedent->GetToken();
    if (this->IsCancellationRequested() || (token && token->IsCancellationRequested())) {
      this->Cancel();
      return;
    }
    auto pass_through = [antecedent]() { return antecedent->GetResults(); };
    try {
      bool completed = false;
      if constexpr (std::is_void_v<T>) {
        pass_through();
        completed = this->TrySetCompleted();
      } else {
        completed = this->TrySetCompleted(pass_through());
      }
      if (!completed)
        this->TrySetError(E_FAIL);
    } catch (...) {
      this->TrySetError(E_FAIL);
    }
  }

 private:
  static void Recover(ContinuationBase<T, T>* base, AsyncOperation<T>* antecedent) {
    auto* self = static_cast<TaskErrorAsyncOperation*>(base);
    CompleteWith<T>(self, self->f_, FailureOf(antecedent));
  }

  F f_;
};

}  // namespace internal

template <class T>
class Task {
 public:
  Task() = default;
  explicit Task(Memory::RefPtr<AsyncOperation<T>> operation) : operation_(std::move(operation)) {}

  explicit operator bool() const { return static_cast<bool>(operation_); }
  AsyncOperation<T>* operator->() const { return operation_.Get(); }
  const Memory::RefPtr<AsyncOperation<T>>& GetOperation() const { return operation_; }

  T GetResults() const { return operation_->GetResults(); }
  void WaitTask() const { operation_->WaitTask(); }
  AsyncStatus GetStatus() const { return operation_->GetStatus(); }
  bool Cancel() const { return operation_->Cancel(); }

  // F: U(T) (U() for Task<void>); returns Task<U>.
  template <class F>
  auto Then(F f) const {
    using U = std::conditional_t<std::is_void_v<T>, std::invoke_result<F>, std::invoke_result<F, T>>;
    using Result = typename U::type;
    auto continuation = Memory::MakeRefPtr<internal::TaskContinueAsyncOperation<T, Result, F>>(std::move(f));
    operation_->AddCompletedHandler(continuation.Get());
    return Task<Result>(Memory::RefPtr<AsyncOperation<Result>>(std::move(continuation)));
  }

  // F: T(std::exception_ptr); runs only when this task fails or is canceled.
  template <class F>
  Task<T> OnError(F f) const {
    auto continuation = Memory::MakeRefPtr<internal::TaskErrorAsyncOperation<T, F>>(std::move(f));
    operation_->AddCompletedHandler(continuation.Get());
    return Task<T>(Memory::RefPtr<AsyncOperation<T>>(std::move(continuation)));
  }

 private:
  Memory::RefPtr<AsyncOperation<T>> operation_;
};

// Runs f() on `runner` (on the thread pool when null) and returns its task.
// A task whose runner refuses it fails with the runner's code.
template <class F>
auto RunAsync(const Memory::RefPtr<TaskRunner>& runner, F f, Memory::RefPtr<CancellationToken> token = {}) {
  using T = std::invoke_result_t<F>;
  auto op = Memory::MakeRefPtr<AsyncOperationImpl<T>>(std::move(token));
  auto work = [op, f = std::move(f)]() mutable {
    if (op->GetStatus() != AsyncStatus::Started)
      return;
    if (op->IsCancellationRequested()) {
      op->Cancel();
      return;
    }
    internal::CompleteWith<T>(op.Get(), f);
  };
  if (runner) {
    const HRESULT posted = runner->PostTask(std::move(work));
    if (FAILED(posted))
      op->TrySetError(posted);
  } else if (!vq::platform::submit_to_thread_pool(std::move(work))) {
    op->TrySetError(E_OUTOFMEMORY);
  }
  return Task<T>(Memory::RefPtr<AsyncOperation<T>>(std::move(op)));
}

}  // namespace YY::Base::Threading
