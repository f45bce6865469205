// A timer: a task that runs its handler at a due point and, while the handler
// returns true, again every interval (the next point is taken before the
// handler runs, so a slow handler does not stretch the period). The error
// code is E_PENDING while the timer is armed.
//
// A timer sits either in its runner's timing wheel or with the process's
// dispatcher (waiter thread), which hands it to its runner when due; Cancel
// takes it back from the dispatcher at once, and a canceled timer in a wheel
// is dropped when its slot comes up. A handler's OperationCanceledException
// ends the timer as canceled.
#pragma once

#include <atomic>
#include <functional>

#include "yybase/threading/task_entry.h"

namespace YY::Base::Threading {

class Timer : public TaskEntry {
 public:
  // `interval` in 100-ns units; `due` a performance-counter point.
  Timer(int64_t interval, std::function<bool()> handler, int64_t due)
      : handler_(std::move(handler)), due_(due), interval_(interval) {}

  bool Cancel() override;
  HRESULT Run() override;

  int64_t GetDuePoint() const { return due_; }
  int64_t GetInterval() const { return interval_; }

 private:
  friend class ThreadTaskRunnerTimerManger;
  friend class TaskRunnerDispatchImpl;
  static constexpr int64_t kInWheel = -1;

  std::function<bool()> handler_;
  // kInWheel while a timing wheel holds the timer, else the waiter
  // registration of its dispatcher timer (0: none).
  std::atomic<int64_t> slot_{0};
  int64_t due_;
  int64_t interval_;
  Timer* next_ = nullptr;  // the next timer of a wheel bucket
};

}  // namespace YY::Base::Threading
