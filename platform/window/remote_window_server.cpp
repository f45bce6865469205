// The serving side of remote_window.h: one thread per serving process that
// accepts connections on the process's socket and answers one request each.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/thread/thread.h"
#include "platform/window/copy_data.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/remote_window.h"
#include "platform/window/remote_window_wire.h"
#include "platform/window/window.h"
#include "platform/window/window_system.h"

namespace vq::win {

namespace {

thread_local int32_t t_copy_sender = 0;

using vq::platform::Deadline;
using vq::platform::UniqueFd;
using namespace remote;

// A client has this long to send its request; a delivery waits at most the
// client's time-out, and never longer than this.
constexpr auto kRequestWait = std::chrono::milliseconds(2000);
constexpr uint32_t kMaxDeliveryWaitMs = 60000;

// Runs `call` on the thread of `hwnd` and waits for it until the deadline or
// until `abort_fd` becomes readable. True only when the call ran. The call
// owns everything it touches, so an abandoned one is still safe to run later.
bool run_on_window_thread_until(Hwnd hwnd, std::function<void()> call, Deadline deadline, int abort_fd) {
  auto ran = std::make_shared<std::atomic<bool>>(false);
  auto rec = std::make_shared<detail::SendRecord>();
  std::shared_ptr<detail::ThreadQueue> self;
  {
    auto held = detail::lock();
    detail::WindowRecord* w = detail::find_locked(hwnd);
    if (!w || !w->queue->alive)
      return false;
    self = detail::current_queue();
    rec->hwnd = hwnd;
    rec->call = [call = std::move(call), ran] {
      call();
      ran->store(true);
    };
    rec->sender = self;
    w->queue->inbox.push_back(rec);
    w->queue->wake();
  }
  for (;;) {
    {
      auto held = detail::lock();
      if (rec->done)
        return ran->load();
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return false;
    pollfd fds[2] = {{self->wake_fd, POLLIN, 0}, {abort_fd, POLLIN, 0}};
    ::poll(fds, 2, static_cast<int>(left.count()));
    if (fds[1].revents != 0)
      return false;
    self->drain_wake();
  }
}

Hwnd window_of(PayloadReader& in) { return Hwnd{in.u64()}; }

// Whether another process may hand `hwnd` this message (a posted number, or
// WM_COPYDATA of a kind).
bool allowed_from_outside(Hwnd hwnd, uint32_t message, uintptr_t copy_kind) {
  std::shared_ptr<const RemoteMessageFilter> filter;
  {
    auto held = detail::lock();
    detail::WindowRecord* w = detail::find_locked(hwnd);
    if (!w)
      return false;
    filter = w->remote_filter;
  }
  if (message == WM_COPYDATA)
    return !filter ||
           std::find(filter->copy_kinds.begin(), filter->copy_kinds.end(), copy_kind) != filter->copy_kinds.end();
  return message >= WM_USER &&
         (!filter || std::find(filter->messages.begin(), filter->messages.end(), message) != filter->messages.end());
}

std::vector<uint8_t> answer_find(PayloadReader& in) {
  const std::optional<std::u16string> cls = in.text();
  const std::optional<std::u16string> title = in.text();
  Hwnd found;
  if (in.ok())
    found = find_window(cls ? cls->c_str() : nullptr, title ? title->c_str() : nullptr);
  return PayloadWriter().u64(found.value).data();
}

std::vector<uint8_t> answer_state(PayloadReader& in) {
  const Hwnd h = window_of(in);
  uint32_t flags = 0;
  if (in.ok() && is_window(h)) {
    flags = kStateExists;
    if (is_window_visible(h))
      flags |= kStateVisible;
    if (is_iconic(h))
      flags |= kStateIconic;
  }
  return PayloadWriter().u32(flags).data();
}

std::vector<uint8_t> answer_show(PayloadReader& in, int abort_fd) {
  const Hwnd h = window_of(in);
  const auto command = static_cast<int32_t>(in.u32());
  bool ok = false;
  if (in.ok())
    ok = run_on_window_thread_until(
        h, [h, command] { show_window(h, command); }, vq::platform::deadline_after(kRequestWait), abort_fd);
  return PayloadWriter().u32(ok ? 1 : 0).data();
}

std::vector<uint8_t> answer_post(PayloadReader& in) {
  const Hwnd h = window_of(in);
  const uint32_t message = in.u32();
  const uint64_t wparam = in.u64();
  const int64_t lparam = in.i64();
  const bool ok = in.ok() && allowed_from_outside(h, message, 0) &&
                  post_message(h, message, static_cast<WParam>(wparam), static_cast<LParam>(lparam));
  return PayloadWriter().u32(ok ? 1 : 0).data();
}

std::vector<uint8_t> answer_copy_data(PayloadReader& in, int abort_fd, int32_t sender) {
  const Hwnd h = window_of(in);
  const uint64_t dw_data = in.u64();
  const uint32_t timeout_ms = in.u32();
  const std::span<const uint8_t> bytes = in.rest();
  if (!in.ok() || bytes.size() > kMaxCopyDataBytes || !is_window(h))
    return PayloadWriter().u32(static_cast<uint32_t>(CopyStatus::no_window)).i64(0).data();
  if (!allowed_from_outside(h, WM_COPYDATA, static_cast<uintptr_t>(dw_data)))
    return PayloadWriter().u32(static_cast<uint32_t>(CopyStatus::refused)).i64(0).data();
  struct Delivery {
    std::vector<uint8_t> bytes;
    LResult result = 0;
  };
  auto delivery = std::make_shared<Delivery>();
  delivery->bytes.assign(bytes.begin(), bytes.end());
  const auto wait = std::chrono::milliseconds(timeout_ms < kMaxDeliveryWaitMs ? timeout_ms : kMaxDeliveryWaitMs);
  const bool ran = run_on_window_thread_until(
      h,
      [h, dw_data, delivery, sender] {
        CopyDataStruct cds{static_cast<uintptr_t>(dw_data), static_cast<uint32_t>(delivery->bytes.size()),
                           delivery->bytes.data()};
        const int32_t outer = std::exchange(t_copy_sender, sender);
        delivery->result = detail::call_window_proc(h, WM_COPYDATA, 0, reinterpret_cast<LParam>(&cds));
        t_copy_sender = outer;
      },
      vq::platform::deadline_after(wait), abort_fd);
  if (!ran)
    return PayloadWriter()
        .u32(static_cast<uint32_t>(is_window(h) ? CopyStatus::timed_out : CopyStatus::no_window))
        .i64(0)
        .data();
  return PayloadWriter().u32(static_cast<uint32_t>(CopyStatus::delivered)).i64(delivery->result).data();
}

class Server {
 public:
  Server(UniqueFd listen_fd, UniqueFd stop_fd, std::string path)
      : listen_fd_(std::move(listen_fd)), stop_fd_(std::move(stop_fd)), path_(std::move(path)) {
    thread_ = platform::Thread("Remote Windows", [this] { loop(); });
  }
  ~Server() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(stop_fd_.get(), &one, sizeof one);
    thread_.join();
    ::unlink(path_.c_str());
  }

 private:
  void loop() {
    for (;;) {
      pollfd fds[2] = {{listen_fd_.get(), POLLIN, 0}, {stop_fd_.get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR)
        return;
      if (fds[1].revents != 0)
        return;
      if (fds[0].revents != 0) {
        UniqueFd connection = vq::platform::accept_user_connection(listen_fd_.get());
        if (connection.valid())
          serve(connection.get());
      }
    }
  }

  void serve(int fd) {
    const Deadline deadline = vq::platform::deadline_after(kRequestWait);
    auto request = read_request(fd, deadline);
    if (!request)
      return;
    PayloadReader in(request->second);
    std::vector<uint8_t> reply;
    switch (request->first) {
      case Kind::find: reply = answer_find(in); break;
      case Kind::state: reply = answer_state(in); break;
      case Kind::show: reply = answer_show(in, stop_fd_.get()); break;
      case Kind::post: reply = answer_post(in); break;
      case Kind::copy_data:
        reply = answer_copy_data(in, stop_fd_.get(), static_cast<int32_t>(vq::platform::peer_process_id(fd)));
        break;
    }
    write_frame(fd, static_cast<uint32_t>(request->first) | kReplyBit, reply,
                vq::platform::deadline_after(kRequestWait));
  }

  UniqueFd listen_fd_;
  UniqueFd stop_fd_;
  std::string path_;
  platform::Thread thread_;
};

std::mutex g_server_lock;
std::unique_ptr<Server> g_server;

}  // namespace

int32_t remote_copy_data_sender() { return t_copy_sender; }

bool set_remote_message_filter(Hwnd hwnd, RemoteMessageFilter filter) {
  auto shared = std::make_shared<const RemoteMessageFilter>(std::move(filter));
  auto held = detail::lock();
  detail::WindowRecord* w = detail::find_locked(hwnd);
  if (!w)
    return false;
  w->remote_filter = std::move(shared);
  return true;
}

bool serve_remote_windows(std::string* error) {
  std::lock_guard lock(g_server_lock);
  if (g_server)
    return true;
  const std::string path = socket_path_for(static_cast<int32_t>(::getpid()));
  if (path.empty()) {
    if (error)
      *error = "no private runtime folder";
    return false;
  }
  UniqueFd listen_fd = vq::platform::listen_user_socket(path, error);
  UniqueFd stop_fd(::eventfd(0, EFD_CLOEXEC));
  if (!listen_fd.valid() || !stop_fd.valid()) {
    if (listen_fd.valid())
      ::unlink(path.c_str());
    return false;
  }
  try {
    g_server = std::make_unique<Server>(std::move(listen_fd), std::move(stop_fd), path);
  } catch (const std::system_error& e) {
    ::unlink(path.c_str());
    if (error)
      *error = e.what();
    return false;
  }
  return true;
}

void stop_serving_remote_windows() {
  std::unique_ptr<Server> server;
  {
    std::lock_guard lock(g_server_lock);
    server = std::move(g_server);
  }
}

}  // namespace vq::win
