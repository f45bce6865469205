#include "mainapp/windows/recovery_pipeline.h"

#include <cerrno>
#include <chrono>
#include <ctime>

#include "common/log_writer.h"
#include "engine/kr_api.h"
#include "mainapp/foundation/path_sanitiser.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/windows/recovery_layout.h"
#include "mainapp/windows/recovery_run.h"
#include "platform/folders/beneath.h"
#include "platform/text/utf.h"
#include "platform/window/message_queue.h"

using vq::text::from_utf8;
using vq::text::to_utf8;

namespace {

std::tm LocalNow(int* milliseconds) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  *milliseconds =
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  return local;
}

}  // namespace

RecoveryPipeline::RecoveryPipeline(vq::win::Hwnd window, size_t total)
    : window_(window), total_(total), destinations_(total) {}

void RecoveryPipeline::HandOverAll() {
  {
    std::lock_guard lock(lock_);
    for (size_t index = 0; index < total_; ++index)
      handed_.push_back({index, false});
  }
  wake_.notify_one();
}

void RecoveryPipeline::Retry(size_t index) {
  {
    std::lock_guard lock(lock_);
    handed_.push_front({index, true});
  }
  wake_.notify_one();
}

void RecoveryPipeline::Resume() {
  bool post = false;
  {
    std::lock_guard lock(lock_);
    ++decided_;
    post = ShouldDrainLocked();
  }
  if (post)
    PostDrain();
}

void RecoveryPipeline::Finish() {
  {
    std::lock_guard lock(lock_);
    finished_ = true;
    stopped_ = true;
  }
  wake_.notify_one();
}

RecoveryPipeline::Counts RecoveryPipeline::Stop() {
  std::lock_guard lock(lock_);
  stopped_ = true;
  return counts_;
}

std::u16string RecoveryPipeline::Destination(size_t index) const {
  std::lock_guard lock(lock_);
  return index < destinations_.size() ? destinations_[index] : std::u16string();
}

std::optional<RecoveryPipeline::Handed> RecoveryPipeline::Next() {
  std::unique_lock lock(lock_);
  consumer_waits_ = true;
  // A retry is prepared whatever waits: RECV is held until it comes.
  wake_.wait(lock, [this] {
    return finished_ || (!stopped_ && !handed_.empty() && (handed_.front().retry || prepared_.size() < kAhead));
  });
  consumer_waits_ = false;
  if (finished_)
    return std::nullopt;
  const Handed next = handed_.front();
  handed_.pop_front();
  return next;
}

void RecoveryPipeline::Prepared(PreparedRecovery file) {
  bool post = false;
  {
    std::lock_guard lock(lock_);
    if (file.retry) {
      // The UI decided to retry: the file goes first and RECV goes on.
      prepared_.push_front(std::move(file));
      ++decided_;
    } else {
      prepared_.push_back(std::move(file));
    }
    post = ShouldDrainLocked();
  }
  if (post)
    PostDrain();
}

bool RecoveryPipeline::ShouldDrainLocked() {
  if (draining_ || PausedLocked() || stopped_ || prepared_.empty())
    return false;
  draining_ = true;
  return true;
}

void RecoveryPipeline::PostDrain() {
  ThreadPool::PostTaskFront(ThreadSlot::Recv, [self = shared_from_this()] { self->Drain(); });
}

bool RecoveryPipeline::TakeLocked(PreparedRecovery* file) {
  if (PausedLocked() || stopped_ || prepared_.empty()) {
    draining_ = false;
    return false;
  }
  *file = std::move(prepared_.front());
  prepared_.pop_front();
  ++counts_.started;
  return true;
}

// RECV: the prepared files one after another, until none is ready, a file
// fails or the run stops.
void RecoveryPipeline::Drain() {
  PreparedRecovery file;
  {
    std::lock_guard lock(lock_);
    if (!TakeLocked(&file))
      return;
  }
  for (;;) {
    const int outcome = Recover(file);
    bool more = false;
    bool wake = false;
    {
      std::lock_guard lock(lock_);
      ++counts_.ended;
      if (outcome != 0)
        ++failed_;
      more = TakeLocked(&file);
      wake = consumer_waits_ && prepared_.size() <= kAhead / 2;
    }
    if (wake)
      wake_.notify_one();
    if (!more)
      return;
  }
}

void RecoveryPipeline::PostCompletion(int error) const {
  vq::win::post_message(window_, WM_RECOVERY_PROGRESS, kRecoveryEventComplete, error);
}

// One file on RECV: its unique name now that the file before it has ended,
// then the engine. What was posted as its completion.
int RecoveryPipeline::Recover(PreparedRecovery& file) {
  if (file.error != 0) {
    PostCompletion(file.error);
    return file.error;
  }
  const int folder = file.folder->get();
  std::string name = UniqueNameBeneath(folder, file.name);
  if (file.retry && !name.empty() && !CanCreateFile(from_utf8(vq::platform::path_through_descriptor(folder, name)))) {
    int milliseconds = 0;
    const std::tm local = LocalNow(&milliseconds);
    const std::string timed =
        UniqueNameBeneath(folder, to_utf8(TimeBasedName(from_utf8(file.name), local, milliseconds)));
    WriteLog(kLogTrace, u"RecvProgressTipsWnd::consumer", __LINE__, u"failRetry, old path:%s,newPath:%s",
             file.base + from_utf8(name), file.base + from_utf8(timed));
    name = timed;
  }
  if (name.empty()) {
    PostCompletion(EEXIST);
    return EEXIST;
  }
  {
    std::lock_guard lock(lock_);
    destinations_[file.index] = file.base + from_utf8(name);
  }
  if (g_EngineApi.recover_item == nullptr) {
    PostCompletion(ENOSYS);
    return ENOSYS;
  }
  return KrLogicManager::GetInstance().RecoverItem(reinterpret_cast<void*>(file.context),
                                                   reinterpret_cast<volume_handle*>(file.volume),
                                                   from_utf8(vq::platform::path_through_descriptor(folder, name)));
}
