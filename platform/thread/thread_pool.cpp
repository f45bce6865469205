#include "platform/thread/thread_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/thread/thread_name.h"

namespace vq::platform {
namespace {

class ThreadPool {
 public:
  bool submit(std::function<void()> work) {
    std::unique_lock lock(mu_);
    // Idle threads that were woken but have not taken their work yet still
    // count as idle, so compare with the work already waiting too.
    if (queue_.size() >= idle_ && threads_ < kMaxPoolThreads) {
      try {
        std::thread([this] { serve(); }).detach();
        ++threads_;
      } catch (const std::system_error&) {
        if (threads_ == 0)
          return false;  // keep queueing onto the threads there are
      }
    }
    queue_.push_back(std::move(work));
    lock.unlock();
    ready_.notify_one();
    return true;
  }

 private:
  void serve() {
    set_current_thread_name("Pool Worker");
    std::unique_lock lock(mu_);
    for (;;) {
      ++idle_;
      ready_.wait(lock, [this] { return !queue_.empty(); });
      --idle_;
      std::function<void()> work = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      work();
      work = nullptr;  // what the work captured dies outside the lock
      lock.lock();
    }
  }

  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  size_t threads_ = 0;
  size_t idle_ = 0;
};

// Never destroyed: pool threads may still be waiting when the process exits.
ThreadPool& pool() {
  static ThreadPool* instance = new ThreadPool;
  return *instance;
}

}  // namespace

bool submit_to_thread_pool(std::function<void()> work) {
  if (!work)
    return false;
  return pool().submit(std::move(work));
}

}  // namespace vq::platform
