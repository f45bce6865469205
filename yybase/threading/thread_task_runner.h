// The thread runner for a thread whose message loop already exists
// (ThreadTaskRunnerProxyImpl::CreateForCurrentThread): its tasks and timers
// run inside that thread's message loop, through a message-only window of
// the windowing layer (platform/window) that it owns.
//
// Guarantees, besides those of every runner (task_runner.h):
// - Tasks and timers run only on the owner thread, inside its message loop
//   (any loop: get_message/dispatch_message, MessageLoop, a modal loop).
// - A wake-up message (WM_APP) is posted only while at most batch depth + 1
//   tasks are queued; later posts ride on the message already pending, so
//   posting 1 000 tasks posts a handful of messages.
// - Each wake-up runs one batch: at most the tasks queued when it began. A
//   batch first posts the next wake-up, so a task that runs a nested (modal)
//   loop does not stall the tasks behind it; an idle nested loop does not
//   spin.
// - Timers sit in a timing wheel (timer_wheel.h) served by one window timer
//   (id 100); other threads hand timers over by posting.
// - The runner finishes at the end of a batch when nobody else holds it, or
//   it is stopped or closing: tasks posted after that batch began are
//   canceled. Destroying it finishes it, releases its timers and destroys
//   its window.
// - A post from another thread through PostTaskFromOtherThread lets go of
//   its reference before the task can run, so once the owner has seen that
//   work done and dropped its own references, the runner ends on the owner
//   thread and the thread can make a new one.
// RunTaskLoop throws Exception E_NOTIMPL: the owner's own loop drives it.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/window/win_types.h"
#include "yybase/threading/task_queue.h"
#include "yybase/threading/task_runner.h"
#include "yybase/threading/timer_wheel.h"

namespace YY::Base::Threading {

class ThreadTaskRunnerBaseImpl : public ThreadTaskRunner {
 public:
  virtual uint32_t GetThreadId() = 0;
  virtual void RunTaskLoop() = 0;
};

class ThreadTaskRunnerProxyImpl final : public ThreadTaskRunnerBaseImpl, public ThreadTaskRunnerTimerManger {
 public:
  static constexpr uintptr_t kTimerId = 100;

  // Null when the thread already has a current runner or the window cannot
  // be made; otherwise the runner becomes the thread's current runner.
  static Memory::RefPtr<ThreadTaskRunnerProxyImpl> CreateForCurrentThread();

  uint32_t GetStyle() override { return kStyleSequenced | kStyleThreadBound; }
  HRESULT CloseAndWait(int64_t timeout) override;
  HRESULT Stop() override;
  HRESULT PostTaskInternal(Memory::RefPtr<TaskEntry> entry) override;
  HRESULT SetTimerInternal(Memory::RefPtr<Timer> timer) override;
  uint32_t GetThreadId() override { return thread_id_; }
  void RunTaskLoop() override;

  // How many wake-up messages posting has sent so far (diagnostics).
  uint64_t GetWakeMessageCount() const { return wake_messages_.load(); }

 private:
  static constexpr uint32_t kCountUnit = 16;

  ThreadTaskRunnerProxyImpl(int64_t now, uint32_t thread_id);
  ~ThreadTaskRunnerProxyImpl() override;

  static vq::win::LResult WindowProc(vq::win::Hwnd hwnd, uint32_t message, vq::win::WParam wparam,
                                     vq::win::LParam lparam);
  void OnTimerExpired(Memory::RefPtr<Timer> timer) override;
  HRESULT PostTaskLettingGo(Memory::RefPtr<TaskEntry> entry, Memory::RefPtr<TaskRunner> poster) override;
  HRESULT Enqueue(Memory::RefPtr<TaskEntry> entry, Memory::RefPtr<TaskRunner>* poster);
  void PostWake();
  void OnWakeMessage();
  void RunBatch();
  void InsertTimerOnOwner(Memory::RefPtr<Timer> timer);
  void RearmWindowTimer();
  uint32_t QueuedCount() const { return state_.load() / kCountUnit; }

  TaskQueue queue_;
  std::atomic<uint32_t> state_{0};
  const uint32_t thread_id_;
  // Owner-thread state of the batches; the depth is read by posters.
  std::atomic<uint32_t> depth_{0};
  uint32_t budget_ = 0;
  uint32_t taken_ = 0;  // tasks taken from the queue and not yet subtracted from the word
  vq::win::Hwnd window_;
  int64_t armed_point_ = -1;
  uint32_t timer_nesting_ = 0;
  std::atomic<uint64_t> wake_messages_{0};
};

}  // namespace YY::Base::Threading
