#include "yybase/threading/task_queue.h"

namespace YY::Base::Threading {

TaskQueue::TaskQueue() : head_(new Block), tail_(head_) {}

TaskQueue::~TaskQueue() {
  while (TaskEntry* entry = TryPop())
    entry->Release();
  delete head_;
}

void TaskQueue::Push(TaskEntry* entry) {
  if (tail_index_ == kBlockSize) {
    Block* block = new Block;
    tail_->next = block;
    tail_ = block;
    tail_index_ = 0;
  }
  tail_->slots[tail_index_++] = entry;
}

TaskEntry* TaskQueue::Pop() {
  if (head_index_ == kBlockSize) {
    // The producer has moved on to the next block, or there would be nothing
    // to pop.
    Block* next = head_->next;
    delete head_;
    head_ = next;
    head_index_ = 0;
  }
  return head_->slots[head_index_++];
}

TaskEntry* TaskQueue::TryPop() {
  if (head_ == tail_ && head_index_ == tail_index_)
    return nullptr;
  return Pop();
}

}  // namespace YY::Base::Threading
