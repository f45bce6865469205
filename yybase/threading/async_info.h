// The state of an asynchronous operation: one party completes it (exactly
// once: Completed, Canceled or Error), others wait for it (WaitTask) or
// register completion handlers.
//
// Guarantees:
// - Status leaves Started once, by compare-exchange, so completion, failure
//   and cancellation race safely and exactly one of them wins.
// - ErrorCode is E_PENDING (0x8000000A) while Started, then S_OK, 0x800704C7
//   (canceled) or the failure; it is final before any handler runs and before
//   WaitTask returns.
// - Every registered handler runs exactly once, in registration order, on the
//   completing thread and outside every lock; a handler registered after
//   completion runs at once on the registering thread.
// - WaitTask blocks the calling thread: never call it on a runner's own thread
//   for an operation that needs that runner to finish.
// Exceptions appear only in WaitTask and GetResults: OperationCanceledException
// "异步任务已经被取消。" for a canceled operation, the stored exception of a
// failed one, else Exception with its ErrorCode.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>

#include "yybase/base/hresult.h"
#include "yybase/containers/doubly_linked_list.h"
#include "yybase/memory/ref_ptr.h"
#include "yybase/threading/cancellation.h"

namespace YY::Base::Threading {

enum class AsyncStatus : uint32_t { Started = 0, Completed = 1, Canceled = 2, Error = 3 };

class AsyncInfo;

// An entry of an operation's handler list. Registration takes a reference
// on the handler (AddHandlerRef) and drops it after OnCompletedInfo ran;
// handlers that are RefValues forward these to AddRef/Release.
class CompletionHandlerBase : public Containers::DoublyLinkedListEntryImpl<CompletionHandlerBase> {
 public:
  virtual void OnCompletedInfo(AsyncInfo* operation, AsyncStatus status) = 0;
  virtual void AddHandlerRef() {}
  virtual void ReleaseHandlerRef() {}

 protected:
  ~CompletionHandlerBase() = default;
};

class AsyncInfo : public Memory::RefValue {
 public:
  explicit AsyncInfo(Memory::RefPtr<CancellationToken> token = {}) : token_(std::move(token)) {}
  // Handlers still registered are released without being called.
  ~AsyncInfo() override;

  HRESULT GetErrorCode() const { return error_code_.load(); }
  AsyncStatus GetStatus() const { return static_cast<AsyncStatus>(status_.load()); }
  std::exception_ptr GetException() const { return exception_; }
  const Memory::RefPtr<CancellationToken>& GetToken() const { return token_; }
  // The word WaitTask sleeps on.
  const std::atomic<int32_t>& ErrorCodeWord() const { return error_code_; }

  // Started -> Canceled; true when this call canceled it.
  virtual bool Cancel();
  // Stores the final code, wakes waiters and runs the handlers.
  virtual void NotifyCompleted(HRESULT code);

  // Started -> Completed (or Canceled instead, when canceled or the token
  // asks for it); true when this call changed the status.
  bool TrySetCompleted();
  // Started -> Error with `code` (0 and E_PENDING become E_UNEXPECTED).
  bool TrySetError(HRESULT code);
  // As TrySetError, keeping the exception for WaitTask to rethrow.
  bool TrySetException(HRESULT code, std::exception_ptr exception);

  bool IsCancellationRequested() const;
  void WaitTask();
  void AddCompletedHandler(CompletionHandlerBase* handler);

 protected:
  // Back to Started with E_PENDING, for an operation its owner re-arms.
  void Reset();
  // The Started -> Completed step without the cancellation checks.
  bool CompleteNow();
  // The Started -> Canceled step alone; the caller then calls
  // NotifyCompleted(0x800704C7).
  bool MarkCanceled();

 private:
  bool Fail(HRESULT code, std::exception_ptr exception);

  std::atomic<int32_t> error_code_{E_PENDING};
  std::atomic<uint32_t> status_{static_cast<uint32_t>(AsyncStatus::Started)};
  std::exception_ptr exception_;
  Memory::RefPtr<CancellationToken> token_;
  std::mutex handlers_lock_;
  Containers::DoublyLinkedList<CompletionHandlerBase> handlers_;
  bool notified_ = false;  // under handlers_lock_
};

// The HRESULT an exception carries: its own code for YY::Base exceptions,
// E_FAIL for any other.
HRESULT HresultOfException(const std::exception_ptr& exception);

}  // namespace YY::Base::Threading
