#include "updateagent/cab_task_joiner.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/fd/unique_fd.h"
#include "platform/ipc/user_socket.h"
#include "platform/thread/thread.h"
#include "platform/thread/thread_name.h"
#include "updateagent/cab_task_wire.h"

namespace {

constexpr auto kConnectWait = std::chrono::milliseconds(2000);

}  // namespace

struct CabTaskJoiner::Link {
  vq::platform::UniqueFd fd;
  std::mutex mu;  // windows
  std::map<uint64_t, uint32_t> windows;
  std::atomic<bool> ended{false};

  void Read(const CallerPoster& poster) {
    cab_task_wire::Frame frame{};
    while (vq::platform::receive_exact(fd.get(), &frame, sizeof frame, vq::platform::kNoDeadline) &&
           cab_task_wire::FrameIsValid(frame)) {
      std::vector<std::pair<uint64_t, uint32_t>> targets;
      {
        std::lock_guard lock(mu);
        targets.assign(windows.begin(), windows.end());
      }
      for (const auto& [window, message] : targets)
        poster(vq::win::Hwnd{window}, message, frame.task_id.get(), frame.value.get());
    }
    ended.store(true);
  }

  // Wakes the reader, which then ends.
  void Close() { vq::platform::shutdown_socket(fd.get()); }
};

CabTaskJoiner::CabTaskJoiner(CallerPoster poster) : poster_(std::move(poster)) {}

CabTaskJoiner::~CabTaskJoiner() {
  for (auto& [name, link] : links_)
    link->Close();
}

CabTaskJoiner::Result CabTaskJoiner::Join(const std::u16string& task_name, vq::win::Hwnd window, uint32_t message) {
  auto it = links_.find(task_name);
  if (it != links_.end() && it->second->ended.load()) {
    it->second->Close();
    links_.erase(it);
    it = links_.end();
  }
  if (message == 0) {
    if (it == links_.end())
      return Result::kLeft;
    bool last = false;
    {
      std::lock_guard lock(it->second->mu);
      it->second->windows.erase(window.value);
      last = it->second->windows.empty();
    }
    if (last) {
      it->second->Close();
      links_.erase(it);
    }
    return Result::kLeft;
  }
  if (it == links_.end()) {
    const std::string path = cab_task_wire::TaskSocketPath(task_name);
    vq::platform::Connection connection =
        path.empty() ? vq::platform::Connection{}
                     : vq::platform::connect_user_socket(path, vq::platform::deadline_after(kConnectWait));
    if (connection.status != vq::platform::ConnectStatus::connected)
      return Result::kUnreachable;
    auto link = std::make_shared<Link>();
    link->fd = std::move(connection.fd);
    link->windows[window.value] = message;
    if (!vq::platform::start_detached("CabTaskJoiner", [link, poster = poster_] { link->Read(poster); }))
      return Result::kUnreachable;
    links_[task_name] = std::move(link);
    return Result::kJoined;
  }
  std::lock_guard lock(it->second->mu);
  it->second->windows[window.value] = message;
  return Result::kJoined;
}
