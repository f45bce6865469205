// Typed asynchronous operations: AsyncOperation<T> adds GetResults to
// AsyncInfo; AsyncOperationImpl<T> holds the result and is the form callers
// complete themselves (TrySetCompleted(value), TrySetError, Cancel).
// AsyncOperationCompletedHandler<T> is the base of everything that reacts to
// completion (continuations, handle waits, awaiters).
//
// GetResults waits (WaitTask) and returns the stored value, or throws as
// WaitTask does. Of several racing TrySetCompleted calls only the first
// stores its value; the value is written before the status says Completed.
#pragma once

#include <optional>
#include <type_traits>

#include "yybase/threading/async_info.h"

namespace YY::Base::Threading {

template <class T>
class AsyncOperation : public AsyncInfo {
 public:
  using ResultType = T;
  using AsyncInfo::AsyncInfo;
  virtual T GetResults() = 0;
};

template <class T>
class AsyncOperationCompletedHandler : public CompletionHandlerBase {
 public:
  virtual void OnCompleted(AsyncOperation<T>* operation, AsyncStatus status) = 0;

 private:
  void OnCompletedInfo(AsyncInfo* operation, AsyncStatus status) final {
    OnCompleted(static_cast<AsyncOperation<T>*>(operation), status);
  }
};

template <class T>
class AsyncOperationImpl : public AsyncOperation<T> {
 public:
  using AsyncOperation<T>::AsyncOperation;

  T GetResults() override {
    this->WaitTask();
    return *result_;
  }

  bool TrySetCompleted(T value) {
    if (this->GetStatus() != AsyncStatus::Started)
      return false;
    if (this->IsCancellationRequested())
      return this->Cancel();
    if (claimed_.exchange(true))
      return false;  // another completion is storing its value
    result_.emplace(std::move(value));
    return this->CompleteNow();
  }

 protected:
  // Forgets the result, for an operation its owner re-arms.
  void ResetResult() {
    this->Reset();
    claimed_.store(false);
  }

 private:
  std::optional<T> result_;
  std::atomic<bool> claimed_{false};
};

template <>
class AsyncOperationImpl<void> : public AsyncOperation<void> {
 public:
  using AsyncOperation<void>::AsyncOperation;
  void GetResults() override { WaitTask(); }
  using AsyncInfo::TrySetCompleted;
};

}  // namespace YY::Base::Threading
