// Overlapped operations on descriptors: IoAsyncOperation<T> is an
// AsyncOperation<T> whose work is a transfer on a non-blocking descriptor
// (bound with the dispatcher's BindIo), in place of overlapped I/O with
// completion threads.
//
// A transfer is attempted at once on the starting thread; when it would
// block, the process's waiter thread (platform/wait/poll_waiter.h) watches
// the descriptor and the next attempt runs there as soon as it is ready. A
// transfer that finished on the waiter thread completes its operation on a
// pool thread (the completion threads), so handlers never run on the waiter
// thread; one that finished at once completes on the starting thread before
// the start returns.
//
// Cancel stops a transfer that has not finished: the operation becomes
// Canceled at once and nothing touches the descriptor or the caller's buffer
// afterwards. A transfer that already finished completes with its result
// (Cancel returns false), so a canceled operation never moved data.
//
// Lifetime: the operation holds itself while the waiter thread watches its
// descriptor, so its buffer pointers stay valid for every attempt. The
// descriptor must stay open until the operation has finished or been
// canceled.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/wait/poll_waiter.h"
#include "yybase/threading/async_operation.h"

namespace YY::Base::Threading {

namespace internal {

// The readiness side of one overlapped operation. Derived classes make one
// non-blocking attempt in Attempt, under the transfer's lock, and complete
// their operation in TransferFinished.
class IoTransfer {
 public:
  IoTransfer(const IoTransfer&) = delete;
  IoTransfer& operator=(const IoTransfer&) = delete;

 protected:
  enum class Progress { Again, Done };

  IoTransfer() = default;
  ~IoTransfer() = default;

  // Attempts at once; while the transfer cannot finish, waits for `events`
  // on `fd` and attempts again on the waiter thread, holding `keep` (the
  // operation). True when it finished at once.
  bool StartTransfer(int fd, short events, Memory::RefPtr<Memory::RefValue> keep);
  // Stops a transfer that has not finished; true when it never will. No
  // attempt runs after this returns.
  bool AbortTransfer();

  // One attempt. `revents`: 0 for the first, else what the waiter saw
  // (POLLNVAL when the descriptor is not open).
  virtual Progress Attempt(short revents) = 0;
  // A transfer that finished on the waiter thread; runs on a pool thread.
  virtual void TransferFinished() = 0;

 private:
  void ArmLocked(Memory::RefPtr<Memory::RefValue> keep);
  void OnReady(const Memory::RefPtr<Memory::RefValue>& keep, vq::platform::WaitOutcome outcome, short revents);

  std::mutex lock_;
  int fd_ = -1;
  short events_ = 0;
  uint64_t registration_ = 0;
  bool finished_ = false;
  bool aborted_ = false;
};

}  // namespace internal

template <class T>
class IoAsyncOperation : public AsyncOperation<T>, protected internal::IoTransfer {
 public:
  using AsyncOperation<T>::AsyncOperation;

  // Waits (WaitTask, so a canceled operation throws) and returns the result.
  T GetResults() override {
    this->WaitTask();
    return *result_;
  }

  bool Cancel() override {
    Memory::RefPtr<AsyncInfo> keep(this);  // the transfer's own reference may go in AbortTransfer
    return AbortTransfer() && AsyncInfo::Cancel();
  }

 protected:
  // Stores the result of a finished transfer and completes the operation.
  void CompleteTransfer(T result) {
    result_.emplace(std::move(result));
    this->CompleteNow();
  }

 private:
  std::optional<T> result_;
};

}  // namespace YY::Base::Threading
