#include "yybase/threading/sequenced_task_runner.h"

#include <new>

#include "platform/text/utf.h"
#include "platform/thread/thread_name.h"
#include "platform/thread/thread_pool.h"
#include "yybase/threading/runner_state.h"

namespace YY::Base::Threading {

using namespace internal;

Memory::RefPtr<SequencedTaskRunner> SequencedTaskRunner::Create(Strings::StringW name) {
  try {
    return Memory::MakeRefPtr<SequencedTaskRunnerImpl>(std::move(name));
  } catch (const std::bad_alloc&) {
    return {};
  }
}

SequencedTaskRunnerImpl::~SequencedTaskRunnerImpl() { FinishRunner(state_, queue_); }

HRESULT SequencedTaskRunnerImpl::PostTaskInternal(Memory::RefPtr<TaskEntry> entry) {
  if (!entry)
    return E_INVALIDARG;
  entry->SetPending();
  uint32_t word = state_.load();
  for (;;) {
    if (word & kClosingBit) {
      entry->Cancel();
      return kCanceled;
    }
    if (word & kLockBit) {
      SpinPause();
      word = state_.load();
      continue;
    }
    if (state_.compare_exchange_weak(word, word + kCountUnit + kLockBit))
      break;
  }
  try {
    queue_.Push(entry.Get());
  } catch (const std::bad_alloc&) {
    state_.fetch_sub(kCountUnit + kLockBit);
    return E_OUTOFMEMORY;
  }
  entry.Detach();
  state_.fetch_and(~kLockBit);
  if (word / kCountUnit != 0)
    return S_OK;  // a drain is queued or running and will take this task
  AddRef();       // the drain's reference
  if (vq::platform::submit_to_thread_pool([this] { Drain(); }))
    return S_OK;
  Release();
  state_.fetch_or(kClosingBit);
  FinishRunner(state_, queue_);
  return E_OUTOFMEMORY;
}

void SequencedTaskRunnerImpl::RunQueuedTasks() {
  SetCurrent(this);
  while (GetStrongCount() > 1) {
    const uint32_t word = LoadPublished(state_);
    if ((word & kStoppedBit) || word / kCountUnit == 0)
      break;
    TaskEntry* entry = queue_.Pop();
    entry->Run();
    entry->Release();
    const uint32_t after = state_.fetch_sub(kCountUnit) - kCountUnit;
    if ((after & kStoppedBit) || after / kCountUnit == 0)
      break;
  }
  SetCurrent(nullptr);
}

void SequencedTaskRunnerImpl::Drain() {
  std::string pool_name;
  if (!name_.IsEmpty()) {
    pool_name = vq::platform::current_thread_name();
    vq::platform::set_current_thread_name(vq::text::to_utf8(name_.View()));
  }
  RunQueuedTasks();
  const uint32_t word = state_.load();
  if (GetStrongCount() < 2 || (word & kStoppedBit) || ((word & kClosingBit) && word / kCountUnit == 0))
    FinishRunner(state_, queue_);
  if (!name_.IsEmpty())
    vq::platform::set_current_thread_name(pool_name);
  Release();
}

HRESULT SequencedTaskRunnerImpl::CloseAndWait(int64_t timeout) {
  if (SequencedTaskRunner::GetCurrent().Get() == this)
    return E_UNEXPECTED;
  return CloseWord(state_, kCountUnit - 1, timeout);
}

HRESULT SequencedTaskRunnerImpl::Stop() { return StopWord(state_); }

}  // namespace YY::Base::Threading
