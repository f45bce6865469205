#include "yybase/threading/cancellation.h"

namespace YY::Base::Threading {

void CancellationTokenSource::Register(CancellationTokenCancelHandle* handle) {
  std::unique_lock lock(lock_);
  if (!canceled_.load()) {
    if (!handle->IsLinked())
      handles_.PushBack(handle);
    return;
  }
  lock.unlock();
  handle->OnCancel();
}

void CancellationTokenSource::Unregister(CancellationTokenCancelHandle* handle) {
  std::lock_guard lock(lock_);
  handles_.Remove(handle);
}

bool CancellationTokenSource::Cancel() {
  std::lock_guard lock(lock_);
  if (canceled_.exchange(true))
    return false;
  while (CancellationTokenCancelHandle* handle = handles_.PopFront())
    handle->OnCancel();
  return true;
}

}  // namespace YY::Base::Threading
