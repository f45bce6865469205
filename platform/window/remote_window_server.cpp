// The serving side of remote_window.h: one thread per serving process that
// serves every connection on the process's socket at once from one poll, one
// request each. A client that sends nothing, or a window slow to take what a
// client hands it, holds its own connection and nobody else's.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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

// A client has this long to send its request, and again to take the reply;
// a delivery waits at most the client's time-out, and never longer than this.
constexpr auto kRequestWait = std::chrono::milliseconds(2000);
constexpr uint32_t kMaxDeliveryWaitMs = 60000;
// Connections served at once; later ones wait in the socket's backlog until
// one ends, which each does within kRequestWait of its last step unless a
// window is taking its delivery. The programs open a handful at most (a
// second start, a page's callback, a few lookups).
constexpr size_t kMaxConnections = 64;
// Every request but a copy is a few kilobytes (a lookup's two texts). Larger
// payloads share kMaxHeldCopyBytes, claimed when a header announces them: a
// client that finds no room waits (its time running) until others end. So the
// server holds at most kMaxConnections small requests and that much besides.
constexpr uint32_t kSmallRequestBytes = 64u << 10;
constexpr uint64_t kMaxHeldCopyBytes = 2ull * kMaxRemotePayload;
// How long accepting pauses after an error other than "nobody waits" (out of
// descriptors), while the listening socket stays readable.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

using Queue = std::shared_ptr<detail::ThreadQueue>;

// A call handed to a window's thread. `finish` makes the reply once it ran,
// or once the client's time for it is up (`ran` false: abandoned; the call
// owns everything it touches, so it is still safe to run later).
struct Delivery {
  std::shared_ptr<detail::SendRecord> record;
  std::shared_ptr<std::atomic<bool>> ran;
  std::function<std::vector<uint8_t>(bool ran)> finish;
};

// What a request is answered with: a reply now, or one a delivery makes
// within `wait`.
struct Answer {
  std::vector<uint8_t> reply;
  std::optional<Delivery> delivery;
  std::chrono::milliseconds wait{0};
};

// Queues `call` for the thread of `hwnd`, which wakes `self` once it ran or
// ended without running it. Nothing when there is no such window.
std::optional<Delivery> deliver(Hwnd hwnd, std::function<void()> call, const Queue& self,
                                std::function<std::vector<uint8_t>(bool ran)> finish) {
  auto ran = std::make_shared<std::atomic<bool>>(false);
  auto rec = std::make_shared<detail::SendRecord>();
  auto held = detail::lock();
  detail::WindowRecord* w = detail::find_locked(hwnd);
  if (!w || !w->queue->alive)
    return std::nullopt;
  rec->hwnd = hwnd;
  rec->call = [call = std::move(call), ran] {
    call();
    ran->store(true);
  };
  rec->sender = self;
  w->queue->inbox.push_back(rec);
  w->queue->wake();
  return Delivery{std::move(rec), std::move(ran), std::move(finish)};
}

bool delivered(const Delivery& delivery) {
  auto held = detail::lock();
  return delivery.record->done;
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

Answer answer_show(PayloadReader& in, const Queue& self) {
  const Hwnd h = window_of(in);
  const auto command = static_cast<int32_t>(in.u32());
  const auto reply = [](bool ran) { return PayloadWriter().u32(ran ? 1 : 0).data(); };
  std::optional<Delivery> delivery;
  if (in.ok())
    delivery = deliver(
        h, [h, command] { show_window(h, command); }, self, reply);
  if (!delivery)
    return Answer{reply(false)};
  return Answer{{}, std::move(delivery), kRequestWait};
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

std::vector<uint8_t> copy_reply(CopyStatus status, LResult result = 0) {
  return PayloadWriter().u32(static_cast<uint32_t>(status)).i64(result).data();
}

Answer answer_copy_data(PayloadReader& in, const Queue& self, int32_t sender, RefusalLog& refusals) {
  const Hwnd h = window_of(in);
  const uint64_t dw_data = in.u64();
  const uint32_t timeout_ms = in.u32();
  const std::span<const uint8_t> bytes = in.rest();
  const std::optional<Verdict> verdict =
      in.ok() && bytes.size() <= kMaxCopyDataBytes
          ? judge(h, [&](const RemoteMessageFilter& filter) { return filter.takes_copy(dw_data); })
          : std::nullopt;
  if (!verdict)
    return Answer{copy_reply(CopyStatus::no_window)};
  if (!verdict->allowed) {
    refusals.refused(h, verdict->window_class, WM_COPYDATA, sender);
    return Answer{copy_reply(CopyStatus::refused)};
  }
  struct Copy {
    std::vector<uint8_t> bytes;
    LResult result = 0;
  };
  auto copy = std::make_shared<Copy>();
  copy->bytes.assign(bytes.begin(), bytes.end());
  std::optional<Delivery> delivery = deliver(
      h,
      [h, dw_data, copy, sender] {
        CopyDataStruct cds{static_cast<uintptr_t>(dw_data), static_cast<uint32_t>(copy->bytes.size()),
                           copy->bytes.data()};
        const int32_t outer = std::exchange(t_copy_sender, sender);
        copy->result = detail::call_window_proc(h, WM_COPYDATA, 0, reinterpret_cast<LParam>(&cds));
        t_copy_sender = outer;
      },
      self,
      [h, copy](bool ran) {
        if (ran)
          return copy_reply(CopyStatus::delivered, copy->result);
        return copy_reply(is_window(h) ? CopyStatus::timed_out : CopyStatus::no_window);
      });
  if (!delivery)
    return Answer{copy_reply(CopyStatus::no_window)};
  return Answer{{},
                std::move(delivery),
                std::chrono::milliseconds(timeout_ms < kMaxDeliveryWaitMs ? timeout_ms : kMaxDeliveryWaitMs)};
}

// One connection: its request as it arrives, then the delivery its answer
// waits for (if any), then the reply as the socket takes it.
struct Client {
  enum class Stage { reading, waiting_for_room, delivering, replying, ended };

  UniqueFd fd;
  Stage stage = Stage::reading;
  Deadline deadline;
  RequestReader request;
  uint64_t held_bytes = 0;  // this client's part of kMaxHeldCopyBytes
  std::optional<Delivery> delivery;
  std::vector<uint8_t> reply;
  size_t sent = 0;
};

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
  // Everything below runs on the server's thread.
  void loop() {
    self_ = detail::current_queue();
    std::vector<pollfd> fds;
    for (;;) {
      fds.assign({{stop_fd_.get(), POLLIN, 0}, {self_->wake_fd, POLLIN, 0}, {-1, POLLIN, 0}});
      if (clients_.size() < kMaxConnections && std::chrono::steady_clock::now() >= accept_paused_until_)
        fds[2].fd = listen_fd_.get();
      for (const auto& c : clients_) {
        const bool reading = c->stage == Client::Stage::reading, replying = c->stage == Client::Stage::replying;
        // Only clients with a step to take are polled: a hang-up of one
        // that waits would wake the poll at once, again and again.
        fds.push_back({reading || replying ? c->fd.get() : -1, static_cast<short>(reading ? POLLIN : POLLOUT), 0});
      }
      if (::poll(fds.data(), fds.size(), poll_timeout_ms()) < 0 && errno != EINTR)
        return;
      if (fds[0].revents != 0)
        return;
      if (fds[1].revents != 0)
        self_->drain_wake();
      for (size_t i = 0; i < clients_.size(); ++i) {
        if (fds[3 + i].revents != 0)
          step(*clients_[i]);
      }
      if (fds[2].revents != 0)
        accept_waiting();
      for (const auto& c : clients_)
        check_time(*c);
      std::erase_if(clients_, [](const std::unique_ptr<Client>& c) { return c->stage == Client::Stage::ended; });
      give_room();
    }
  }

  int poll_timeout_ms() const {
    Deadline next = vq::platform::kNoDeadline;
    for (const auto& c : clients_)
      next = std::min(next, c->deadline);
    const auto now = std::chrono::steady_clock::now();
    if (clients_.size() < kMaxConnections && accept_paused_until_ > now)
      next = std::min(next, accept_paused_until_);
    if (next == vq::platform::kNoDeadline)
      return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - now);
    return static_cast<int>(std::clamp<int64_t>(left.count(), 0, 60000));
  }

  void accept_waiting() {
    while (clients_.size() < kMaxConnections) {
      int error = 0;
      UniqueFd fd = vq::platform::accept_user_connection(listen_fd_.get(), &error);
      if (fd.valid()) {
        auto c = std::make_unique<Client>();
        c->fd = std::move(fd);
        c->deadline = vq::platform::deadline_after(kRequestWait);
        clients_.push_back(std::move(c));
        continue;
      }
      if (error == EPERM)
        continue;  // another user's, closed at once; others may wait
      if (error != EAGAIN)
        accept_paused_until_ = vq::platform::deadline_after(kAcceptPause);
      return;
    }
  }

  void step(Client& c) {
    if (c.stage == Client::Stage::reading)
      read_request(c);
    else if (c.stage == Client::Stage::replying)
      send_reply(c);
  }

  void read_request(Client& c) {
    for (;;) {
      switch (c.request.receive(c.fd.get())) {
        case RequestReader::Step::more: return;
        case RequestReader::Step::failed: end(c); return;
        case RequestReader::Step::header:
          if (!take_room(c)) {
            c.stage = Client::Stage::waiting_for_room;
            return;
          }
          break;
        case RequestReader::Step::done: answer(c); return;
      }
    }
  }

  bool take_room(Client& c) {
    const uint32_t length = c.request.payload_length();
    if (length <= kSmallRequestBytes)
      return true;
    if (held_bytes_ + length > kMaxHeldCopyBytes)
      return false;
    held_bytes_ += length;
    c.held_bytes = length;
    return true;
  }

  // Clients that wait for room go on in the order they came, as room frees.
  void give_room() {
    for (const auto& c : clients_) {
      if (c->stage != Client::Stage::waiting_for_room)
        continue;
      if (!take_room(*c))
        return;
      c->stage = Client::Stage::reading;
      read_request(*c);
    }
  }

  void answer(Client& c) {
    PayloadReader in(c.request.payload());
    const auto sender = static_cast<int32_t>(vq::platform::peer_process_id(c.fd.get()));
    Answer a;
    switch (c.request.kind()) {
      case Kind::find: a.reply = answer_find(in); break;
      case Kind::state: a.reply = answer_state(in); break;
      case Kind::show: a = answer_show(in, self_); break;
      case Kind::post: a.reply = answer_post(in, sender, refusals_); break;
      case Kind::copy_data: a = answer_copy_data(in, self_, sender, refusals_); break;
    }
    if (a.delivery) {
      c.delivery = std::move(a.delivery);
      c.stage = Client::Stage::delivering;
      c.deadline = vq::platform::deadline_after(a.wait);
    } else {
      start_reply(c, a.reply);
    }
  }

  void start_reply(Client& c, const std::vector<uint8_t>& payload) {
    c.reply = frame_bytes(static_cast<uint32_t>(c.request.kind()) | kReplyBit, payload);
    c.request = RequestReader();
    c.delivery.reset();
    c.stage = Client::Stage::replying;
    c.deadline = vq::platform::deadline_after(kRequestWait);
    send_reply(c);
  }

  void send_reply(Client& c) {
    while (c.sent < c.reply.size()) {
      const ssize_t n = ::send(c.fd.get(), c.reply.data() + c.sent, c.reply.size() - c.sent, MSG_NOSIGNAL);
      if (n > 0)
        c.sent += static_cast<size_t>(n);
      else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return;
      else if (!(n < 0 && errno == EINTR))
        break;
    }
    end(c);
  }

  // A delivery that ended answers; past its time, any other step ends the
  // connection and an unfinished delivery is abandoned with its answer.
  void check_time(Client& c) {
    if (c.stage == Client::Stage::delivering && delivered(*c.delivery)) {
      start_reply(c, c.delivery->finish(c.delivery->ran->load()));
      return;
    }
    if (c.stage == Client::Stage::ended || std::chrono::steady_clock::now() < c.deadline)
      return;
    if (c.stage == Client::Stage::delivering)
      start_reply(c, c.delivery->finish(false));
    else
      end(c);
  }

  void end(Client& c) {
    held_bytes_ -= c.held_bytes;
    c.held_bytes = 0;
    c.stage = Client::Stage::ended;
  }

  UniqueFd listen_fd_;
  UniqueFd stop_fd_;
  std::string path_;
  RefusalLog refusals_;  // the server's thread alone, as is everything below
  Queue self_;
  std::vector<std::unique_ptr<Client>> clients_;
  uint64_t held_bytes_ = 0;
  Deadline accept_paused_until_{};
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
