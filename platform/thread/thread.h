// The threads of the process start here and nowhere else, each with a name
// (thread_name.h), so one place says how a thread starts and ends.
//
// Thread owns one thread as std::thread does: its owner joins it before
// destroying or replacing it (destroying a joinable Thread ends the
// process). The constructor throws std::system_error when the system gives
// no thread, as std::thread's does; start_detached reports it instead.
// Work must not throw.
#pragma once

#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/result/result.h"
#include "platform/thread/thread_name.h"

namespace vq::platform {

namespace thread_detail {

template <typename Work>
std::thread start(std::string name, Work work) {
  return std::thread([name = std::move(name), work = std::move(work)]() mutable {
    set_current_thread_name(name);
    work();
  });
}

}  // namespace thread_detail

class Thread {
 public:
  Thread() = default;
  template <typename Work>
  Thread(std::string name, Work work) : thread_(thread_detail::start(std::move(name), std::move(work))) {}
  Thread(Thread&&) noexcept = default;
  Thread& operator=(Thread&&) noexcept = default;

  bool joinable() const { return thread_.joinable(); }
  void join() { thread_.join(); }
  // Lets the thread run on unowned, for a thread that must give itself up.
  void detach() { thread_.detach(); }
  // The calling thread is this one.
  bool is_current() const { return thread_.get_id() == std::this_thread::get_id(); }

 private:
  std::thread thread_;
};

// Starts `work` on a thread nobody joins. An error (and `work` not run) when
// the system gives no thread.
template <typename Work>
[[nodiscard]] Status start_detached(std::string name, Work work) {
  try {
    thread_detail::start(std::move(name), std::move(work)).detach();
  } catch (const std::system_error& e) {
    return make_error(ErrorKind::io, std::string("no thread: ") + e.what());
  }
  return {};
}

}  // namespace vq::platform
