#include "yybase/threading/thread_task_runner.h"

#include <climits>
#include <mutex>
#include <new>

#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_timer.h"
#include "yybase/base/exception.h"
#include "yybase/threading/runner_state.h"
#include "yybase/threading/time.h"
#include "yybase/threading/timer.h"

namespace YY::Base::Threading {

using namespace internal;
namespace win = vq::win;

namespace {

constexpr const char16_t* kWindowClass = u"YY::Base::ThreadTaskRunner";

}  // namespace

Memory::RefPtr<ThreadTaskRunnerProxyImpl> ThreadTaskRunnerProxyImpl::CreateForCurrentThread() {
  if (TaskRunner::GetCurrent())
    return {};
  static std::once_flag registered;
  std::call_once(registered, [] { win::register_class(win::WndClass{0, &WindowProc, {}, kWindowClass}); });
  Memory::RefPtr<ThreadTaskRunnerProxyImpl> runner;
  try {
    runner = Memory::RefPtr<ThreadTaskRunnerProxyImpl>::Adopt(
        new ThreadTaskRunnerProxyImpl(QueryPerformanceCounter(), win::get_current_thread_id()));
  } catch (const std::bad_alloc&) {
    return {};
  }
  runner->window_ = win::create_window_ex(0, kWindowClass, u"", 0, 0, 0, 0, 0, win::HWND_MESSAGE, 0, nullptr);
  if (!runner->window_)
    return {};
  SetCurrent(runner.Get());
  return runner;
}

ThreadTaskRunnerProxyImpl::ThreadTaskRunnerProxyImpl(int64_t now, uint32_t thread_id)
    : ThreadTaskRunnerTimerManger(now), thread_id_(thread_id) {}

ThreadTaskRunnerProxyImpl::~ThreadTaskRunnerProxyImpl() {
  FinishRunner(state_, queue_);
  ReleaseAllTimers();
  if (!window_)
    return;
  // Only the owner thread may destroy the window; from elsewhere it is asked
  // to close, which the default handling turns into its destruction.
  if (win::get_current_thread_id() == thread_id_)
    win::destroy_window(window_);
  else
    win::post_message(window_, win::WM_CLOSE, 0, 0);
}

void ThreadTaskRunnerProxyImpl::RunTaskLoop() { throw Exception(E_NOTIMPL, u"代理模式无法调用启动循环。"); }

void ThreadTaskRunnerProxyImpl::PostWake() {
  ++wake_messages_;
  win::post_message(window_, win::WM_APP, 0, 0);  // a lost wake-up is retried by the next post or batch
}

HRESULT ThreadTaskRunnerProxyImpl::PostTaskInternal(Memory::RefPtr<TaskEntry> entry) {
  return Enqueue(std::move(entry), nullptr);
}

HRESULT ThreadTaskRunnerProxyImpl::PostTaskLettingGo(Memory::RefPtr<TaskEntry> entry,
                                                     Memory::RefPtr<TaskRunner> poster) {
  return Enqueue(std::move(entry), &poster);
}

HRESULT ThreadTaskRunnerProxyImpl::Enqueue(Memory::RefPtr<TaskEntry> entry, Memory::RefPtr<TaskRunner>* poster) {
  if (!entry)
    return E_INVALIDARG;
  if (state_.load() & kClosingBit) {
    entry->Cancel();
    return kCanceled;
  }
  LockWord(state_);
  // Checked again under the lock, so no task slips in after the runner has
  // finished and emptied its queue.
  if (state_.load() & kClosingBit) {
    state_.fetch_and(~kLockBit);
    entry->Cancel();
    return kCanceled;
  }
  try {
    queue_.Push(entry.Get());
  } catch (const std::bad_alloc&) {
    state_.fetch_and(~kLockBit);
    return E_OUTOFMEMORY;
  }
  entry.Detach();
  const uint32_t after = (state_.load() & ~kLockBit) + kCountUnit;
  const bool wake = after < (depth_.load() + 2) * kCountUnit && !(after & kClosingBit);
  // Letting go of the poster's reference while the task cannot be taken yet:
  // the owner may drop the last one as soon as it sees the task, so nothing
  // of this runner is touched after the count is published. The wake-up goes
  // first; a batch it starts early waits for the lock (RunBatch).
  if (poster && *poster && Memory::RefValue::ReleaseUnlessLast(poster->Get())) {
    poster->Detach();
    if (wake)
      PostWake();
    // One count unit in, and the carry clears the lock bit.
    state_.fetch_add(kCountUnit - kLockBit);
    return S_OK;
  }
  state_.fetch_add(kCountUnit - kLockBit);
  if (wake)
    PostWake();
  return S_OK;
}

win::LResult ThreadTaskRunnerProxyImpl::WindowProc(win::Hwnd hwnd, uint32_t message, win::WParam wparam,
                                                   win::LParam lparam) {
  if (message == win::WM_APP || (message == win::WM_TIMER && wparam == kTimerId)) {
    Memory::RefPtr<TaskRunner> current = TaskRunner::GetCurrent();
    if (auto* self = dynamic_cast<ThreadTaskRunnerProxyImpl*>(current.Get()); self && self->window_ == hwnd) {
      if (message == win::WM_APP) {
        self->OnWakeMessage();
      } else {
        ++self->timer_nesting_;
        self->ProcessTimers(QueryPerformanceCounter());
        --self->timer_nesting_;
        self->RearmWindowTimer();
      }
      return 0;
    }
  }
  return win::def_window_proc(hwnd, message, wparam, lparam);
}

void ThreadTaskRunnerProxyImpl::OnWakeMessage() {
  RunBatch();
  // The window procedure's own reference is the one below 2.
  if (GetStrongCount() < 2 || (state_.load() & (kStoppedBit | kClosingBit)))
    FinishRunner(state_, queue_);
}

void ThreadTaskRunnerProxyImpl::RunBatch() {
  // With nothing queued a batch does nothing, and posts no wake-up: an idle
  // modal loop must not spin.
  // A post that let go of its reference sent its wake-up before publishing
  // its task: wait the few instructions until it has.
  const uint32_t available = LoadPublished(state_) / kCountUnit - taken_;
  if (available == 0) {
    budget_ = depth_.load();
    return;
  }
  // The budget counts down to the depth; once used up (or left over from a
  // nested batch) it is set to what is queued now.
  if (budget_ <= depth_.load())
    budget_ = depth_.load() + available;
  const uint32_t start = depth_.load();
  depth_.store(start + 1);
  if (!(state_.load() & kClosingBit))
    PostWake();
  while (GetStrongCount() > 1 && !(state_.load() & kStoppedBit) && QueuedCount() > taken_) {
    LoadPublished(state_);
    TaskEntry* entry = queue_.Pop();
    // Counted before it runs: a nested batch inside it must not take it for
    // a queued task.
    ++taken_;
    --budget_;
    entry->Run();
    entry->Release();
    if (budget_ <= start)
      break;
  }
  if ((state_.load() & ~kLockBit) != kFinishedWord)
    state_.fetch_sub(kCountUnit * taken_);
  taken_ = 0;
  depth_.store(start);
}

void ThreadTaskRunnerProxyImpl::OnTimerExpired(Memory::RefPtr<Timer> timer) { timer->Run(); }

void ThreadTaskRunnerProxyImpl::InsertTimerOnOwner(Memory::RefPtr<Timer> timer) {
  ++timer_nesting_;
  InsertTimer(std::move(timer));
  if (timer_nesting_ == 1)
    RearmWindowTimer();
  --timer_nesting_;
}

HRESULT ThreadTaskRunnerProxyImpl::SetTimerInternal(Memory::RefPtr<Timer> timer) {
  if (timer->IsCanceled())
    return kCanceled;
  timer->SetRunner(Memory::WeakPtr<TaskRunner>(this));
  timer->SetPending();
  if (win::get_current_thread_id() == thread_id_) {
    InsertTimerOnOwner(std::move(timer));
    return S_OK;
  }
  // The wheel belongs to the owner thread. The task runs only while the
  // runner lives (a finishing runner cancels it), so `this` is safe there.
  Memory::RefPtr<Timer> handed = timer;
  const HRESULT posted = PostTask([this, timer = std::move(timer)]() mutable { InsertTimerOnOwner(std::move(timer)); });
  if (FAILED(posted))
    handed->CompletePending(posted);  // nobody will arm it: waiters must not wait for ever
  return posted;
}

void ThreadTaskRunnerProxyImpl::RearmWindowTimer() {
  ++timer_nesting_;
  ProcessTimers(QueryPerformanceCounter());
  --timer_nesting_;
  const std::optional<int64_t> next = GetNextDuePoint();
  if (!next) {
    if (armed_point_ != -1)
      win::kill_timer(window_, kTimerId);
    armed_point_ = -1;
    return;
  }
  if (*next == armed_point_)
    return;
  armed_point_ = *next;
  // Rounded up, so the window timer never comes before the point.
  const int64_t left = DurationBetween(QueryPerformanceCounter(), *next);
  const int64_t ms = std::clamp<int64_t>((left + k100nsPerMillisecond - 1) / k100nsPerMillisecond, 1, 0xFFFFFFFF);
  win::set_timer(window_, kTimerId, static_cast<uint32_t>(ms), nullptr);
}

HRESULT ThreadTaskRunnerProxyImpl::CloseAndWait(int64_t timeout) {
  if (ThreadTaskRunner::GetCurrent().Get() == this)
    return E_UNEXPECTED;
  return CloseWord(state_, kCountUnit - 1, timeout);
}

HRESULT ThreadTaskRunnerProxyImpl::Stop() { return StopWord(state_); }

}  // namespace YY::Base::Threading
