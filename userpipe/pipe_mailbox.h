// Inside the pipe library: the hand-over of finished transfers from the
// threads that finish them to the endpoint window's thread.
#pragma once

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "userpipe/pipe_endpoint.h"

namespace roro_vov_ozo {

// Finished requests between the pool threads and the window's thread. Each
// is queued before its message is posted, so a message always finds its
// request; requests whose message never comes (the window went) are freed
// with the mailbox.
class Mailbox {
 public:
  void Deliver(std::unique_ptr<PipeIoRequest> request) {
    std::lock_guard lock(lock_);
    if (!vq::win::is_window(request->window))
      return;
    PipeIoRequest* raw = request.get();
    queue_.push_back(std::move(request));
    if (!vq::win::post_message(raw->window, WM_PIPE_IO_COMPLETE, 0, reinterpret_cast<vq::win::LParam>(raw)))
      queue_.pop_back();
  }
  std::unique_ptr<PipeIoRequest> Take(const PipeIoRequest* raw) {
    std::lock_guard lock(lock_);
    auto it = std::find_if(queue_.begin(), queue_.end(), [raw](const auto& r) { return r.get() == raw; });
    if (it == queue_.end())
      return nullptr;
    std::unique_ptr<PipeIoRequest> taken = std::move(*it);
    queue_.erase(it);
    return taken;
  }
  void Clear() {
    std::lock_guard lock(lock_);
    queue_.clear();
  }

 private:
  std::mutex lock_;
  std::deque<std::unique_ptr<PipeIoRequest>> queue_;
};

}  // namespace roro_vov_ozo
