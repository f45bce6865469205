// The serving side of remote_window.h: one thread per serving process that
// accepts connections on the process's socket and answers one request each.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/logfile/log_file.h"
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

// Whether another process may hand `hwnd` a message (a post, or WM_COPYDATA
// of a kind); the window's class for the log. Nothing when there is no such
// window.
struct Verdict {
  bool allowed = false;
  std::u16string window_class;
};

template <typename Test>
std::optional<Verdict> judge(Hwnd hwnd, Test&& test) {
  std::shared_ptr<const RemoteMessageFilter> filter;
  Verdict verdict;
  {
    auto held = detail::lock();
    detail::WindowRecord* w = detail::find_locked(hwnd);
    if (!w)
      return std::nullopt;
    filter = w->remote_filter;
    verdict.window_class = w->cls ? w->cls->name : std::u16string();
  }
  verdict.allowed = filter && test(*filter);
  return verdict;
}

std::u16string hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return std::u16string(text, text + std::strlen(text));
}

std::u16string decimal(int64_t value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

// Tells the log of refusals: one line per window and message, and nothing
// more once kMaxLoggedRefusals pairs were told, so a process trying every
// number on every window neither floods the log nor grows this set.
class RefusalLog {
 public:
  explicit RefusalLog(RemoteLog sink) : sink_(std::move(sink)) {}

  void refused(Hwnd hwnd, const std::u16string& window_class, uint32_t message, int32_t sender) {
    if (full_ || !seen_.emplace(hwnd.value, message).second)
      return;
    const std::u16string what = message == WM_COPYDATA ? std::u16string(u"WM_COPYDATA") : u"message " + hex(message);
    tell(u"Refused " + what + u" from process " + decimal(sender) + u" to window " + hex(hwnd.value) + u" (" +
         window_class + u")");
    if (seen_.size() >= kMaxLoggedRefusals) {
      full_ = true;
      tell(u"Further refused window messages are not logged.");
    }
  }

 private:
  static constexpr size_t kMaxLoggedRefusals = 256;

  void tell(std::u16string_view line) const {
    if (sink_)
      sink_(line);
    else
      vq::platform::write_debug_output(std::u16string(line) + u"\n");
  }

  RemoteLog sink_;
  std::set<std::pair<uint64_t, uint32_t>> seen_;
  bool full_ = false;
};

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

std::vector<uint8_t> answer_post(PayloadReader& in, int32_t sender, RefusalLog& refusals) {
  const Hwnd h = window_of(in);
  const uint32_t message = in.u32();
  const uint64_t wparam = in.u64();
  const int64_t lparam = in.i64();
  if (!in.ok())
    return PayloadWriter().u32(0).data();
  const std::optional<Verdict> verdict = judge(h, [&](const RemoteMessageFilter& filter) {
    return filter.takes_post(message, static_cast<WParam>(wparam), static_cast<LParam>(lparam));
  });
  if (verdict && !verdict->allowed)
    refusals.refused(h, verdict->window_class, message, sender);
  const bool ok =
      verdict && verdict->allowed && post_message(h, message, static_cast<WParam>(wparam), static_cast<LParam>(lparam));
  return PayloadWriter().u32(ok ? 1 : 0).data();
}

std::vector<uint8_t> answer_copy_data(PayloadReader& in, int abort_fd, int32_t sender, RefusalLog& refusals) {
  const Hwnd h = window_of(in);
  const uint64_t dw_data = in.u64();
  const uint32_t timeout_ms = in.u32();
  const std::span<const uint8_t> bytes = in.rest();
  const std::optional<Verdict> verdict =
      in.ok() && bytes.size() <= kMaxCopyDataBytes
          ? judge(h, [&](const RemoteMessageFilter& filter) { return filter.takes_copy(dw_data); })
          : std::nullopt;
  if (!verdict)
    return PayloadWriter().u32(static_cast<uint32_t>(CopyStatus::no_window)).i64(0).data();
  if (!verdict->allowed) {
    refusals.refused(h, verdict->window_class, WM_COPYDATA, sender);
    return PayloadWriter().u32(static_cast<uint32_t>(CopyStatus::refused)).i64(0).data();
  }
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
  Server(UniqueFd listen_fd, UniqueFd stop_fd, std::string path, RemoteLog log)
      : listen_fd_(std::move(listen_fd)),
        stop_fd_(std::move(stop_fd)),
        path_(std::move(path)),
        refusals_(std::move(log)) {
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
    const auto sender = static_cast<int32_t>(vq::platform::peer_process_id(fd));
    std::vector<uint8_t> reply;
    switch (request->first) {
      case Kind::find: reply = answer_find(in); break;
      case Kind::state: reply = answer_state(in); break;
      case Kind::show: reply = answer_show(in, stop_fd_.get()); break;
      case Kind::post: reply = answer_post(in, sender, refusals_); break;
      case Kind::copy_data: reply = answer_copy_data(in, stop_fd_.get(), sender, refusals_); break;
    }
    write_frame(fd, static_cast<uint32_t>(request->first) | kReplyBit, reply,
                vq::platform::deadline_after(kRequestWait));
  }

  UniqueFd listen_fd_;
  UniqueFd stop_fd_;
  std::string path_;
  RefusalLog refusals_;  // the server's thread alone
  platform::Thread thread_;
};

std::mutex g_server_lock;
std::unique_ptr<Server> g_server;

}  // namespace

int32_t remote_copy_data_sender() { return t_copy_sender; }

bool RemoteMessageFilter::takes_post(uint32_t message, WParam wparam, LParam lparam) const {
  if (message < WM_USER)
    return false;
  return std::any_of(messages.begin(), messages.end(), [&](const RemoteMessage& m) {
    return m.message == message && m.wparam.holds(static_cast<uint64_t>(wparam)) &&
           m.lparam.holds(static_cast<uint64_t>(lparam));
  });
}

bool RemoteMessageFilter::takes_copy(uintptr_t kind) const {
  return std::any_of(copy_kinds.begin(), copy_kinds.end(),
                     [kind](const RemoteValues& kinds) { return kinds.holds(static_cast<uint64_t>(kind)); });
}

bool set_remote_message_filter(Hwnd hwnd, RemoteMessageFilter filter) {
  auto shared = std::make_shared<const RemoteMessageFilter>(std::move(filter));
  auto held = detail::lock();
  detail::WindowRecord* w = detail::find_locked(hwnd);
  if (!w)
    return false;
  w->remote_filter = std::move(shared);
  return true;
}

bool serve_remote_windows(std::string* error, RemoteLog log) {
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
    g_server = std::make_unique<Server>(std::move(listen_fd), std::move(stop_fd), path, std::move(log));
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
