// The FIFO of a runner: blocks of 512 task pointers chained as the producer
// fills them; the consumer reads from the head block and frees a block once
// it has moved past its end.
//
// Synchronisation is the runner's: producers push under the runner's lock
// bit and then publish the new count in the runner's state word; the one
// consumer pops without the lock, and only while that count says a task is
// there. TryPop is for a consumer holding the lock (to empty the queue while
// no producer can add). The queue owns one reference per queued entry.
#pragma once

#include <cstddef>

#include "yybase/threading/task_entry.h"

namespace YY::Base::Threading {

class TaskQueue {
 public:
  static constexpr size_t kBlockSize = 512;

  TaskQueue();
  ~TaskQueue();  // releases what is still queued
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  // Takes over the caller's reference.
  void Push(TaskEntry* entry);
  // The oldest entry, with its reference; the queue must not be empty.
  TaskEntry* Pop();
  // The oldest entry, or null when the queue is empty.
  TaskEntry* TryPop();

 private:
  struct Block {
    TaskEntry* slots[kBlockSize];
    Block* next = nullptr;
  };

  Block* head_;
  size_t head_index_ = 0;
  Block* tail_;
  size_t tail_index_ = 0;
};

}  // namespace YY::Base::Threading
