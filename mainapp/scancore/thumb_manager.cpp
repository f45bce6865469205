#include "mainapp/scancore/thumb_manager.h"

#include <chrono>

#include "common/log_writer.h"
#include "mainapp/foundation/thread_pool.h"
#include "platform/clock/clock.h"

namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(vq::platform::current_clock().now()).count();
}

void RequestOnDataQueue(std::vector<ThumbManager::Pair> batch) {
  ThreadPool::PostTask(ThreadSlot::Data,
                       [batch = std::move(batch)] { DataThreadManager::GetInstance().RequestThumbnails(batch); });
}

}  // namespace

ThumbManager& ThumbManager::GetInstance() {
  // The pacer posts through the thread pool until it is joined; the pool,
  // made first, is destroyed after it at exit.
  (void)ThreadPool::GetInstance();
  static ThumbManager instance([] { ThreadPool::PostTask(ThreadSlot::IO, [] { ThumbManager::GetInstance().Exec(); }); },
                               true);
  return instance;
}

ThumbManager::ThumbManager(std::function<void()> post_exec, bool paced)
    : post_exec_(std::move(post_exec)), send_(&RequestOnDataQueue) {
  if (paced)
    pacer_ = vq::platform::Thread("Thumb Pacer", [this] { DelayExec(); });
}

ThumbManager::~ThumbManager() {
  {
    std::lock_guard lock(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  if (pacer_.joinable())
    pacer_.join();
}

void ThumbManager::PushRequest(Pair request) {
  {
    std::lock_guard lock(lock_);
    if (!requested_.insert(request.second).second)
      return;
    pending_.push_back(request);
  }
  wake_.notify_all();
}

int64_t ThumbManager::PaceStep(int64_t now_ms) {
  bool post = false;
  int64_t wait = -1;
  {
    std::lock_guard lock(lock_);
    if (pending_.empty())
      return -1;
    const int64_t elapsed = now_ms - last_run_;
    if (!ran_ || elapsed >= kIntervalMs) {
      WriteLog(kLogTrace, u"ThumbManager::DelayExec", __LINE__, u"DelayExec:%d", static_cast<int>(elapsed));
      last_run_ = now_ms;
      ran_ = true;
      post = true;
      wait = kIntervalMs;
    } else {
      wait = kIntervalMs - elapsed;
    }
  }
  if (post)
    post_exec_();
  return wait;
}

void ThumbManager::DelayExec() {
  std::unique_lock lock(lock_);
  while (!stop_) {
    lock.unlock();
    const int64_t wait = PaceStep(NowMs());
    lock.lock();
    if (stop_)
      break;
    if (wait < 0)
      wake_.wait(lock, [this] { return stop_ || !pending_.empty(); });
    else
      wake_.wait_for(lock, std::chrono::milliseconds(wait));
  }
}

void ThumbManager::Exec() {
  CheckRunsOn(ThreadSlot::IO, __func__);
  std::vector<Pair> batch;
  {
    std::lock_guard lock(lock_);
    batch.swap(pending_);
    requested_.clear();
  }
  if (batch.empty())
    return;
  WriteLog(kLogTrace, u"ThumbManager::Exec", __LINE__, u"ExcuteThumbRender:%d", static_cast<int>(batch.size()));
  send_(std::move(batch));
}
