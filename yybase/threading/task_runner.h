// Task runners: a runner takes posted tasks and runs them one after another,
// on one thread that has a message loop (ThreadTaskRunnerProxyImpl) or on
// pool threads (SequencedTaskRunnerImpl). Timers are tasks that run again
// after an interval; handle waits are tasks that run when a handle is
// signalled (wait.h).
//
// Guarantees common to every runner:
// - Any thread may post to any runner; posting never throws. It returns S_OK,
//   0x800704C7 once the runner is closing (the task is canceled and never
//   runs), or E_OUTOFMEMORY.
// - Tasks of one runner never overlap and run in posting order.
// - CloseAndWait(timeout) stops accepting tasks and waits until the tasks
//   already queued have run: S_OK, 0x800705B4 when the time-out (in 100-ns
//   units; INT64_MAX waits for ever, below 1 ms does not wait) ran out first,
//   E_UNEXPECTED when called on the runner's own thread.
// - Stop() stops accepting tasks at once; tasks still queued never run and
//   end with 0x800704C7. Returns S_OK.
// - A runner nobody else holds finishes: its queued tasks are canceled.
//
// Every thread has a current runner (a weak reference): the proxy runner of
// its message loop, or the sequenced runner whose tasks it is running.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/wait/wait_handle.h"
#include "yybase/base/hresult.h"
#include "yybase/memory/ref_ptr.h"
#include "yybase/strings/string_base.h"
#include "yybase/threading/task_entry.h"

namespace YY::Base::Threading {

class Timer;
class Wait;
class WaitAsyncOperation;

class TaskRunner : public Memory::RefValue {
 public:
  static constexpr uint32_t kStyleSequenced = 1u << 0;
  static constexpr uint32_t kStyleThreadBound = 1u << 1;

  TaskRunner();
  uint32_t GetRunnerId() const { return runner_id_; }

  virtual uint32_t GetStyle() = 0;
  virtual HRESULT CloseAndWait(int64_t timeout) = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT PostTaskInternal(Memory::RefPtr<TaskEntry> entry) = 0;
  // Through the process's dispatcher; runners with a timing wheel override it.
  virtual HRESULT SetTimerInternal(Memory::RefPtr<Timer> timer);
  virtual HRESULT SetWaitInternal(Memory::RefPtr<WaitAsyncOperation> operation);
  virtual HRESULT CancelWaitInternal(WaitAsyncOperation* operation);

  HRESULT PostTask(std::function<void()> task);
  // Null when the interval (100-ns units) is below 1 ms or the timer cannot
  // be set. The handler runs on this runner every interval while it returns
  // true.
  Memory::RefPtr<Timer> CreateTimer(int64_t interval, std::function<bool()> handler);
  // Calls `handler` on this runner with WAIT_OBJECT_0 each time `handle` is
  // signalled, or WAIT_TIMEOUT when `timeout` (100-ns units) passes first,
  // for as long as it returns true. Null for an invalid handle or an empty
  // handler. See wait.h.
  Memory::RefPtr<Wait> CreateWait(vq::platform::WaitHandle handle, int64_t timeout,
                                  std::function<bool(uint32_t)> handler);

  static Memory::RefPtr<TaskRunner> GetCurrent();

  // Posting from a thread that does not own the runner and holds no
  // reference of its own: the library's threads (the waiter thread, pool
  // threads completing operations) post this way. The reference taken for
  // the post (or handed in) is let go before the entry can run, so a thread
  // runner never outlives its owner's last reference because such a thread
  // was still finishing a post when the owner saw the work done: it ends
  // there, on its own thread. A runner that is gone cancels the entry
  // (0x800704C7).
  static HRESULT PostTaskFromOtherThread(const Memory::WeakPtr<TaskRunner>& runner, Memory::RefPtr<TaskEntry> entry);
  static HRESULT PostTaskFromOtherThread(Memory::RefPtr<TaskRunner> runner, Memory::RefPtr<TaskEntry> entry);
  static HRESULT PostTaskFromOtherThread(Memory::RefPtr<TaskRunner> runner, std::function<void()> task);

 protected:
  static void SetCurrent(TaskRunner* runner);
  // Posts `entry` and lets go of the reference `poster` holds: runners bound
  // to a thread do so before the entry can be taken. The base posts, then
  // lets go.
  virtual HRESULT PostTaskLettingGo(Memory::RefPtr<TaskEntry> entry, Memory::RefPtr<TaskRunner> poster);

 private:
  uint32_t runner_id_;
};

// A runner whose tasks never overlap (style bit 0).
class SequencedTaskRunner : public TaskRunner {
 public:
  // The calling thread's current runner when it is sequenced.
  static Memory::RefPtr<SequencedTaskRunner> GetCurrent();
  // A runner on the thread pool; `name` names the pool thread while it runs.
  static Memory::RefPtr<SequencedTaskRunner> Create(Strings::StringW name);
};

// A runner bound to one thread (style bits 0 and 1).
class ThreadTaskRunner : public SequencedTaskRunner {
 public:
  static Memory::RefPtr<ThreadTaskRunner> GetCurrent();
};

}  // namespace YY::Base::Threading
