// Cancellation tokens. An operation holds a reference to a token and asks it
// whether cancellation is requested; work that can be aborted (a pending
// transfer) registers a CancellationTokenCancelHandle whose OnCancel the
// token calls when it is canceled.
//
// CancellationTokenSource is the token the library offers: Cancel() happens
// once; it calls OnCancel of every registered handle with the token's lock
// held, so a handle's Unregister (for instance from its owner's destructor)
// never races a running OnCancel. OnCancel therefore must not call back into
// the same token. A handle registered after cancellation gets OnCancel at
// once on the registering thread. Any thread may call any member.
#pragma once

#include <atomic>
#include <mutex>

#include "yybase/containers/doubly_linked_list.h"
#include "yybase/memory/ref_ptr.h"

namespace YY::Base::Threading {

class CancellationTokenCancelHandle : public Containers::DoublyLinkedListEntryImpl<CancellationTokenCancelHandle> {
 public:
  virtual void OnCancel() = 0;

 protected:
  ~CancellationTokenCancelHandle() = default;
};

class CancellationToken : public Memory::RefValue {
 public:
  virtual bool IsCancellationRequested() = 0;
  virtual void Register(CancellationTokenCancelHandle* handle) = 0;
  virtual void Unregister(CancellationTokenCancelHandle* handle) = 0;
};

class CancellationTokenSource final : public CancellationToken {
 public:
  bool IsCancellationRequested() override { return canceled_.load(); }
  void Register(CancellationTokenCancelHandle* handle) override;
  void Unregister(CancellationTokenCancelHandle* handle) override;
  // False when the token was already canceled.
  bool Cancel();

 private:
  std::mutex lock_;
  std::atomic<bool> canceled_{false};
  Containers::DoublyLinkedList<CancellationTokenCancelHandle> handles_;
};

}  // namespace YY::Base::Threading
