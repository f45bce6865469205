#include "updateagent/cab_task_endpoint.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/fd/nonblocking_io.h"
#include "platform/fd/unique_fd.h"
#include "platform/ipc/user_socket.h"
#include "platform/thread/thread.h"
#include "platform/thread/thread_name.h"
#include "platform/wait/wait_handle.h"
#include "platform/wait/waitable_event.h"
#include "platform/window/message_queue.h"
#include "updateagent/cab_task_wire.h"

using vq::platform::UniqueFd;

namespace {

constexpr auto kFrameWait = std::chrono::milliseconds(1000);

struct Outgoing {
  uint64_t connection;
  cab_task_wire::Frame frame;
};

}  // namespace

struct CabTaskEndpoint::Impl {
  UniqueFd listen_fd;
  vq::platform::WaitableEvent wake{vq::platform::WaitableEvent::Reset::Manual};
  std::string path;
  vq::win::Hwnd window;
  vq::platform::Thread thread;
  std::atomic<bool> stopping{false};
  std::mutex mu;  // outbox
  std::vector<Outgoing> outbox;
  // Touched only by the endpoint's thread.
  std::map<uint64_t, UniqueFd> connections;
  uint64_t next_id = 1;

  void Wake() { wake.set(); }

  void Drop(uint64_t id) {
    if (connections.erase(id) != 0)
      vq::win::post_message(window, kCabRemoteJoinMessage, static_cast<vq::win::WParam>(id), 0);
  }

  void Accept() {
    UniqueFd fd = vq::platform::accept_user_connection(listen_fd.get());
    if (!fd.valid())
      return;
    const uint64_t id = next_id++;
    connections[id] = std::move(fd);
    vq::win::post_message(window, kCabRemoteJoinMessage, static_cast<vq::win::WParam>(id), 1);
  }

  // Whatever a joined process writes is dropped; its end is its leave.
  void Drain(uint64_t id) {
    auto it = connections.find(id);
    if (it == connections.end())
      return;
    char sink[256];
    for (;;) {
      const vq::platform::TransferStep got =
          vq::platform::read_some(it->second.get(), vq::platform::FdKind::Socket, 0, sink, sizeof sink);
      if (got.bytes > 0)
        continue;
      if (got.error == EAGAIN || got.error == EWOULDBLOCK)
        return;
      Drop(id);
      return;
    }
  }

  void Flush() {
    wake.reset();
    std::vector<Outgoing> pending;
    {
      std::lock_guard lock(mu);
      pending.swap(outbox);
    }
    for (const Outgoing& out : pending) {
      auto it = connections.find(out.connection);
      if (it != connections.end() && !vq::platform::send_all(it->second.get(), &out.frame, sizeof out.frame,
                                                             vq::platform::deadline_after(kFrameWait)))
        Drop(out.connection);
    }
  }

  void Run() {
    for (;;) {
      std::vector<int> fds = {wake.handle().fd, listen_fd.get()};
      std::vector<uint64_t> ids;
      for (const auto& [id, fd] : connections) {
        fds.push_back(fd.get());
        ids.push_back(id);
      }
      const vq::platform::Result<std::vector<bool>> ready = vq::platform::wait_for_readable(fds);
      if (!ready)
        return;
      if ((*ready)[0])
        Flush();
      // Frames queued before the stop still go out: a task's last stage.
      if (stopping.load()) {
        Flush();
        return;
      }
      if ((*ready)[1])
        Accept();
      for (size_t i = 0; i < ids.size(); ++i) {
        if ((*ready)[i + 2])
          Drain(ids[i]);
      }
    }
  }
};

std::unique_ptr<CabTaskEndpoint> CabTaskEndpoint::Start(std::u16string_view task_name, vq::win::Hwnd window,
                                                        std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->path = cab_task_wire::TaskSocketPath(task_name);
  if (impl->path.empty()) {
    if (error)
      *error = "no runtime folder";
    return nullptr;
  }
  impl->listen_fd = vq::platform::listen_user_socket(impl->path, error);
  if (!impl->listen_fd.valid() || !impl->wake.valid())
    return nullptr;
  impl->window = window;
  Impl* raw = impl.get();
  impl->thread = vq::platform::Thread("CabTaskEndpoint", [raw] { raw->Run(); });
  return std::unique_ptr<CabTaskEndpoint>(new CabTaskEndpoint(std::move(impl)));
}

CabTaskEndpoint::CabTaskEndpoint(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

CabTaskEndpoint::~CabTaskEndpoint() {
  impl_->stopping.store(true);
  impl_->Wake();
  impl_->thread.join();
  impl_->connections.clear();
  ::unlink(impl_->path.c_str());
}

void CabTaskEndpoint::Send(uint64_t connection, uint32_t task_id, uint32_t value) {
  {
    std::lock_guard lock(impl_->mu);
    impl_->outbox.push_back({connection, cab_task_wire::MakeFrame(task_id, value)});
  }
  impl_->Wake();
}
