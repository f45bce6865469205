#include "yybase/io/io_async_operation.h"

#include "platform/thread/thread_pool.h"

namespace YY::Base::Threading::internal {

bool IoTransfer::StartTransfer(int fd, short events, Memory::RefPtr<Memory::RefValue> keep) {
  std::lock_guard lock(lock_);
  if (aborted_)
    return false;
  fd_ = fd;
  events_ = events;
  if (Attempt(0) == Progress::Done) {
    finished_ = true;
    return true;
  }
  ArmLocked(std::move(keep));
  return false;
}

void IoTransfer::ArmLocked(Memory::RefPtr<Memory::RefValue> keep) {
  registration_ =
      vq::platform::add_wait({vq::platform::WaitHandle{fd_, false}, events_, std::nullopt},
                             [this, keep = std::move(keep)](vq::platform::WaitOutcome outcome, short revents) {
                               OnReady(keep, outcome, revents);
                             });
}

void IoTransfer::OnReady(const Memory::RefPtr<Memory::RefValue>& keep, vq::platform::WaitOutcome outcome,
                         short revents) {
  {
    std::lock_guard lock(lock_);
    registration_ = 0;
    if (aborted_ || finished_)
      return;
    if (Attempt(outcome == vq::platform::WaitOutcome::Failed ? short{POLLNVAL} : revents) == Progress::Again) {
      ArmLocked(keep);
      return;
    }
    finished_ = true;
  }
  // Handlers of the operation must not run on the waiter thread.
  if (!vq::platform::submit_to_thread_pool([keep, this] { TransferFinished(); }))
    TransferFinished();
}

bool IoTransfer::AbortTransfer() {
  uint64_t registration = 0;
  {
    std::lock_guard lock(lock_);
    if (finished_ || aborted_)
      return false;
    aborted_ = true;
    registration = registration_;
    registration_ = 0;
  }
  // Drops the waiter's callback and with it the reference it held; a
  // callback already running finds the transfer aborted.
  vq::platform::remove_wait(registration);
  return true;
}

}  // namespace YY::Base::Threading::internal
