// Coroutines over asynchronous operations (C++20).
//
// `co_await op` (a RefPtr to an AsyncOperation<T> or anything derived from
// one, or a Task<T>) suspends the coroutine until the operation has
// finished and yields GetResults() (so a failure throws in the coroutine).
// An operation that has finished already does not suspend. The coroutine is
// resumed on the runner that was current where it awaited: at once when
// that is the finishing thread's current runner, else by posting to it; on
// the finishing thread when there was none. When the operation was canceled,
// or the runner is gone (or refuses the post), the coroutine is destroyed
// instead and never resumed.
//
// A coroutine returning Task<T> runs at once up to its first suspension.
// Its task completes with what it co_returns or fails with the exception
// that left it; a coroutine destroyed before it finished cancels its task.
#pragma once

#include <atomic>
#include <concepts>
#include <coroutine>
#include <exception>
#include <utility>

#include "yybase/threading/task.h"

namespace YY::Base::Threading {

// The handler an awaiting coroutine registers on the operation. It owns the
// suspended coroutine until it resumes it: dropped without resuming, it
// destroys it.
template <class T>
class TaskAwaiter final : public Memory::RefValue, public AsyncOperationCompletedHandler<T> {
 public:
  TaskAwaiter(Memory::RefPtr<AsyncOperation<T>> operation, std::coroutine_handle<> coroutine)
      : operation_(std::move(operation)),
        runner_(TaskRunner::GetCurrent()),
        had_runner_(static_cast<bool>(runner_)),
        coroutine_(coroutine) {}
  ~TaskAwaiter() override {
    if (coroutine_)
      coroutine_.destroy();
  }

  void OnCompleted(AsyncOperation<T>*, AsyncStatus status) override {
    if (status == AsyncStatus::Canceled)
      return;  // released without resuming: destroyed
    if (!had_runner_) {
      Resume();
      return;
    }
    Memory::RefPtr<TaskRunner> runner = runner_.Lock();
    if (!runner)
      return;
    if (runner == TaskRunner::GetCurrent()) {
      Resume();
      return;
    }
    Memory::RefPtr<TaskAwaiter> self(this);
    TaskRunner::PostTaskFromOtherThread(std::move(runner), [self] { self->Resume(); });
  }
  void AddHandlerRef() override { AddRef(); }
  void ReleaseHandlerRef() override { Release(); }

 private:
  void Resume() { std::exchange(coroutine_, nullptr).resume(); }

  Memory::RefPtr<AsyncOperation<T>> operation_;
  Memory::WeakPtr<TaskRunner> runner_;
  bool had_runner_;
  std::coroutine_handle<> coroutine_;
};

namespace internal {

template <class T>
class OperationAwaitable {
 public:
  explicit OperationAwaitable(Memory::RefPtr<AsyncOperation<T>> operation) : operation_(std::move(operation)) {}

  bool await_ready() const {
    const AsyncStatus status = operation_->GetStatus();
    return status == AsyncStatus::Completed || status == AsyncStatus::Error;
  }
  // Nothing of this object is touched once the handler is registered: the
  // coroutine may already be running again, or be destroyed.
  void await_suspend(std::coroutine_handle<> coroutine) {
    AsyncOperation<T>* operation = operation_.Get();
    auto awaiter = Memory::MakeRefPtr<TaskAwaiter<T>>(operation_, coroutine);
    operation->AddCompletedHandler(awaiter.Get());
  }
  T await_resume() { return operation_->GetResults(); }

 private:
  Memory::RefPtr<AsyncOperation<T>> operation_;
};

template <class T>
class TaskPromiseBase {
 public:
  TaskPromiseBase() : operation_(Memory::MakeRefPtr<AsyncOperationImpl<T>>()) {}
  ~TaskPromiseBase() {
    if (operation_->GetStatus() == AsyncStatus::Started)
      operation_->Cancel();
  }

  Task<T> get_return_object() { return Task<T>(Memory::RefPtr<AsyncOperation<T>>(operation_)); }
  std::suspend_never initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception() {
    const std::exception_ptr e = std::current_exception();
    operation_->TrySetException(HresultOfException(e), e);
  }

 protected:
  Memory::RefPtr<AsyncOperationImpl<T>> operation_;
};

template <class T>
class TaskPromise : public TaskPromiseBase<T> {
 public:
  void return_value(T value) { this->operation_->TrySetCompleted(std::move(value)); }
};

template <>
class TaskPromise<void> : public TaskPromiseBase<void> {
 public:
  void return_void() { operation_->TrySetCompleted(); }
};

}  // namespace internal

template <class Operation>
requires std::derived_from<Operation, AsyncOperation<typename Operation::ResultType>>
auto operator co_await(const Memory::RefPtr<Operation>& operation) {
  using T = typename Operation::ResultType;
  return internal::OperationAwaitable<T>(Memory::RefPtr<AsyncOperation<T>>(operation.Get()));
}

template <class T>
auto operator co_await(const Task<T>& task) {
  return internal::OperationAwaitable<T>(task.GetOperation());
}

}  // namespace YY::Base::Threading

template <class T, class... Args>
struct std::coroutine_traits<YY::Base::Threading::Task<T>, Args...> {
  using promise_type = YY::Base::Threading::internal::TaskPromise<T>;
};
