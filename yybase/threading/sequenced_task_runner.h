// The sequenced runner on the thread pool (SequencedTaskRunner::Create).
//
// Guarantees, besides those of every runner (task_runner.h): tasks run on
// pool threads, one at a time and in posting order; consecutive tasks of one
// drain share a pool thread, a later drain may use another. A drain is
// submitted when the queue goes from empty to one task. While a drain runs,
// the runner is its thread's current runner and the pool thread carries the
// runner's name. Timers go through the dispatcher (no wheel). When the pool
// cannot take the drain, posting returns E_OUTOFMEMORY and the runner closes
// and cancels its queue. The runner finishes when nobody else holds it, when
// it is stopped, or when it is closing and its queue is empty.
#pragma once

#include "yybase/strings/string_base.h"
#include "yybase/threading/task_queue.h"
#include "yybase/threading/task_runner.h"

namespace YY::Base::Threading {

class SequencedTaskRunnerImpl final : public SequencedTaskRunner {
 public:
  explicit SequencedTaskRunnerImpl(Strings::StringW name) : name_(std::move(name)) {}
  ~SequencedTaskRunnerImpl() override;

  uint32_t GetStyle() override { return kStyleSequenced; }
  HRESULT CloseAndWait(int64_t timeout) override;
  HRESULT Stop() override;
  HRESULT PostTaskInternal(Memory::RefPtr<TaskEntry> entry) override;

  const Strings::StringW& GetName() const { return name_; }

 private:
  static constexpr uint32_t kCountUnit = 8;

  void Drain();
  void RunQueuedTasks();

  TaskQueue queue_;
  std::atomic<uint32_t> state_{0};
  Strings::StringW name_;
};

}  // namespace YY::Base::Threading
