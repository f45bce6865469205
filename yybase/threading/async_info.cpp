#include "yybase/threading/async_info.h"

#include "platform/thread/address_wait.h"
#include "yybase/base/exception.h"

namespace YY::Base::Threading {
namespace {

constexpr uint32_t kStarted = static_cast<uint32_t>(AsyncStatus::Started);

bool change_status(std::atomic<uint32_t>& status, AsyncStatus to) {
  uint32_t expected = kStarted;
  return status.compare_exchange_strong(expected, static_cast<uint32_t>(to));
}

}  // namespace

HRESULT HresultOfException(const std::exception_ptr& exception) {
  try {
    std::rethrow_exception(exception);
  } catch (const Exception& e) {
    return e.GetErrorCode();
  } catch (...) {
    return E_FAIL;
  }
}

AsyncInfo::~AsyncInfo() {
  while (CompletionHandlerBase* handler = handlers_.PopFront())
    handler->ReleaseHandlerRef();
}

bool AsyncInfo::MarkCanceled() { return change_status(status_, AsyncStatus::Canceled); }

bool AsyncInfo::Cancel() {
  if (!MarkCanceled())
    return false;
  NotifyCompleted(kCanceled);
  return true;
}

void AsyncInfo::NotifyCompleted(HRESULT code) {
  Memory::RefPtr<AsyncInfo> keep(this);  // a woken waiter may drop the last reference
  error_code_.store(code);
  vq::platform::wake_by_address_all(error_code_);
  Containers::DoublyLinkedList<CompletionHandlerBase> taken;
  {
    std::lock_guard lock(handlers_lock_);
    notified_ = true;
    taken = handlers_.TakeAll();
  }
  const AsyncStatus status = GetStatus();
  while (CompletionHandlerBase* handler = taken.PopFront()) {
    handler->OnCompletedInfo(this, status);
    handler->ReleaseHandlerRef();
  }
}

bool AsyncInfo::CompleteNow() {
  if (!change_status(status_, AsyncStatus::Completed))
    return false;
  NotifyCompleted(S_OK);
  return true;
}

bool AsyncInfo::TrySetCompleted() {
  const AsyncStatus status = GetStatus();
  if (status != AsyncStatus::Completed && (status == AsyncStatus::Canceled || IsCancellationRequested()))
    return Cancel();
  return CompleteNow();
}

bool AsyncInfo::Fail(HRESULT code, std::exception_ptr exception) {
  if (!change_status(status_, AsyncStatus::Error))
    return false;
  exception_ = std::move(exception);
  NotifyCompleted(code == S_OK || code == E_PENDING ? E_UNEXPECTED : code);
  return true;
}

bool AsyncInfo::TrySetError(HRESULT code) { return Fail(code, nullptr); }

bool AsyncInfo::TrySetException(HRESULT code, std::exception_ptr exception) { return Fail(code, std::move(exception)); }

bool AsyncInfo::IsCancellationRequested() const {
  switch (GetStatus()) {
    case AsyncStatus::Completed: return false;
    case AsyncStatus::Canceled: return true;
    default: return token_ && token_->IsCancellationRequested();
  }
}

void AsyncInfo::WaitTask() {
  const AsyncStatus before = GetStatus();
  if (before != AsyncStatus::Completed && (before == AsyncStatus::Canceled || IsCancellationRequested()))
    throw OperationCanceledException(u"异步任务已经被取消。");
  while (error_code_.load() == E_PENDING) {
    if (!vq::platform::wait_on_address(error_code_, E_PENDING))
      throw Exception(E_FAIL, u"等待异步任务WaitTask失败。");
  }
  switch (GetStatus()) {
    case AsyncStatus::Completed: return;
    case AsyncStatus::Canceled: throw OperationCanceledException(u"异步任务已经被取消。");
    case AsyncStatus::Error:
      if (exception_)
        std::rethrow_exception(exception_);
      throw Exception(error_code_.load(), u"");
    default: throw Exception(E_FAIL, u"异步任务状态不符合预期。");
  }
}

void AsyncInfo::AddCompletedHandler(CompletionHandlerBase* handler) {
  handler->AddHandlerRef();
  {
    std::lock_guard lock(handlers_lock_);
    // Once the handlers have been taken, a late one would never be called:
    // it runs now instead, with the final status and code.
    if (!notified_ && !handler->IsLinked()) {
      handlers_.PushBack(handler);
      return;
    }
  }
  handler->OnCompletedInfo(this, GetStatus());
  handler->ReleaseHandlerRef();
}

void AsyncInfo::Reset() {
  std::lock_guard lock(handlers_lock_);
  notified_ = false;
  exception_ = nullptr;
  status_.store(kStarted);
  error_code_.store(E_PENDING);
}

}  // namespace YY::Base::Threading
