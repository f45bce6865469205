#include "mainapp/foundation/thread_pool.h"

#include <cstdio>
#include <cstdlib>

#include "platform/thread/thread_name.h"

void SetThreadName(const std::string& name) { vq::platform::set_current_thread_name(name); }

namespace Threading {

Base::~Base() {
  // A queue released while its worker still runs stops it first instead of
  // ending the process.
  if (thread_.joinable()) {
    Stop();
    if (thread_.is_current())
      thread_.detach();
    else
      thread_.join();
  }
}

void Base::Post(std::function<void()> task, const std::string& key, bool front) {
  std::list<ThreadTask> replaced;  // destroyed after the lock is released
  std::lock_guard lock(lock_);
  const bool was_empty = tasks_.empty();
  if (!key.empty()) {
    for (auto it = tasks_.begin(); it != tasks_.end();) {
      auto next = std::next(it);
      if (it->key == key)
        replaced.splice(replaced.end(), tasks_, it);
      it = next;
    }
  }
  ThreadTask item{key, std::move(task)};
  if (front)
    tasks_.push_front(std::move(item));
  else
    tasks_.push_back(std::move(item));
  // One consumer per queue: only the empty-to-non-empty step needs a
  // signal; a worker that is busy finds the task when it looks again.
  if (was_empty)
    wake_up_.notify_one();
}

void Base::PostTask(std::function<void()> task, const std::string& key) { Post(std::move(task), key, false); }

void Base::PostTaskFront(std::function<void()> task, const std::string& key) { Post(std::move(task), key, true); }

void Base::Start() {
  thread_ = vq::platform::Thread(Name(), [this] { Run(); });
}

void Base::Stop() {
  stop_.exchange(true);
  PostTask([] {}, std::string());
}

void Base::Join() {
  if (thread_.joinable())
    thread_.join();
}

void Base::Run() {
  BindToCurrentThread();
  SetThreadName(Name());
  for (;;) {
    std::function<void()> task;
    std::list<ThreadTask> discarded;
    {
      std::unique_lock lock(lock_);
      wake_up_.wait(lock, [this] { return !tasks_.empty(); });
      if (stop_.load()) {
        discarded.swap(tasks_);
        lock.unlock();
        return;
      }
      task = std::move(tasks_.front().task);
      tasks_.pop_front();
    }
    task();
  }
}

int Base::RunPendingTasksForTesting() {
  int ran = 0;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(lock_);
      if (tasks_.empty() || stop_.load())
        return ran;
      task = std::move(tasks_.front().task);
      tasks_.pop_front();
    }
    task();
    ++ran;
  }
}

void UI::Run() {
  for (;;) {
    int ran = 0;
    while (ran < batch_size_) {
      std::function<void()> task;
      {
        std::lock_guard lock(lock_);
        if (tasks_.empty())
          break;
        task = std::move(tasks_.front().task);
        tasks_.pop_front();
      }
      // Unlocked: the task may post to this queue, and a nested message
      // loop inside it (a modal dialog) may drain this queue again.
      task();
      ++ran;
    }
    if (ran == 0)
      return;
    if (batch_end_hook_)
      batch_end_hook_(ran);
  }
}

}  // namespace Threading

ThreadPool& ThreadPool::GetInstance() {
  static ThreadPool pool;
  return pool;
}

void ThreadPool::Create(bool start_threads) {
  std::array<std::shared_ptr<Threading::Base>, kThreadSlotCount> created = {
      std::make_shared<Threading::UI>(),   std::make_shared<Threading::IO>(),   std::make_shared<Threading::Disk>(),
      std::make_shared<Threading::Scan>(), std::make_shared<Threading::Data>(), std::make_shared<Threading::Recv>()};
  // The starting thread is the UI thread; without workers it runs them all.
  for (int slot = 0; slot < kThreadSlotCount; ++slot) {
    if (slot == 0 || !start_threads)
      created[slot]->BindToCurrentThread();
  }
  ThreadPool& pool = GetInstance();
  {
    std::lock_guard lock(pool.slots_lock_);
    created.swap(pool.slots_);  // `created` now holds whatever was there before
  }
  if (start_threads) {
    for (int slot = 1; slot < kThreadSlotCount; ++slot) {
      if (auto queue = Get(slot))
        queue->Start();
    }
  }
}

void ThreadPool::StartAll() { Create(true); }

void ThreadPool::StartAllHandPumpedForTesting() { Create(false); }

void ThreadPool::StopAll() {
  ThreadPool& pool = GetInstance();
  std::array<std::shared_ptr<Threading::Base>, kThreadSlotCount> queues;
  {
    std::lock_guard lock(pool.slots_lock_);
    queues = pool.slots_;
  }
  for (int slot = 1; slot < kThreadSlotCount; ++slot) {
    if (queues[slot])
      queues[slot]->Stop();
  }
  for (int slot = 1; slot < kThreadSlotCount; ++slot) {
    if (queues[slot])
      queues[slot]->Join();
  }
  {
    std::lock_guard lock(pool.slots_lock_);
    for (int slot = 1; slot < kThreadSlotCount; ++slot)
      pool.slots_[slot].reset();
    pool.slots_[0].reset();
  }
  // The last references go with `queues`, outside the lock: a task destroyed
  // there may post.
}

std::shared_ptr<Threading::Base> ThreadPool::Get(int slot) {
  if (slot < 0 || slot >= kThreadSlotCount)
    return nullptr;
  ThreadPool& pool = GetInstance();
  std::lock_guard lock(pool.slots_lock_);
  return pool.slots_[slot];
}

bool ThreadPool::RunsOn(ThreadSlot slot) {
  const std::shared_ptr<Threading::Base> queue = Get(static_cast<int>(slot));
  return queue && queue->RunsOnCurrentThread();
}

void FailUnlessRunsOn(ThreadSlot slot, const char* entry) {
  const std::shared_ptr<Threading::Base> queue = ThreadPool::Get(static_cast<int>(slot));
  if (!queue || queue->RunsOnCurrentThread())
    return;
  std::fprintf(stderr, "%s runs only on the %s, not on thread \"%s\"\n", entry, queue->Name().c_str(),
               vq::platform::current_thread_name().c_str());
  std::abort();
}

void ThreadPool::PostTask(int slot, std::function<void()> task, const std::string& key) {
  if (auto queue = Get(slot))
    queue->PostTask(std::move(task), key);
}

void ThreadPool::PostTask(ThreadSlot slot, std::function<void()> task, const std::string& key) {
  PostTask(static_cast<int>(slot), std::move(task), key);
}

void ThreadPool::PostTaskFront(int slot, std::function<void()> task, const std::string& key) {
  if (auto queue = Get(slot))
    queue->PostTaskFront(std::move(task), key);
}

void ThreadPool::PostTaskFront(ThreadSlot slot, std::function<void()> task, const std::string& key) {
  PostTaskFront(static_cast<int>(slot), std::move(task), key);
}

void ThreadPool::RunUiTasks(int batch_size) {
  auto queue = std::static_pointer_cast<Threading::UI>(Get(0));
  if (!queue)
    return;
  queue->SetBatchSize(batch_size);
  queue->Run();
}

int ThreadPool::RunPendingTasksForTesting(ThreadSlot slot) {
  auto queue = Get(static_cast<int>(slot));
  return queue ? queue->RunPendingTasksForTesting() : 0;
}

bool VaultiqMainIdle::OnIdle() {
  ThreadPool::RunUiTasks(Threading::UI::kDefaultBatchSize);
  return false;
}
