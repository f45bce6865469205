#include "platform/wait/poll_waiter.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/fd/unique_fd.h"
#include "platform/thread/thread.h"
#include "platform/thread/thread_name.h"

namespace vq::platform {
namespace {

struct Registration {
  WaitRequest request;
  WaitCallback callback;
  // Under a manual clock: the deadline had passed when it was added, so no
  // advance will reach it; the waiter thread times it out.
  bool late = false;
};

struct Fired {
  WaitCallback callback;
  WaitOutcome outcome;
  short revents;
};

// What epoll watches for one descriptor: the union of its registrations'
// events, and those registrations in the order they were made.
struct Watched {
  uint32_t interest = 0;
  std::vector<uint64_t> ids;
};

// poll() and epoll share the bit values of the events used here.
static_assert(POLLIN == EPOLLIN && POLLOUT == EPOLLOUT && POLLERR == EPOLLERR && POLLHUP == EPOLLHUP &&
              POLLPRI == EPOLLPRI && POLLRDHUP == EPOLLRDHUP);

constexpr int kMaxEvents = 64;

class PollWaiter final : public ClockListener {
 public:
  PollWaiter() : wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = wake_.get();
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, wake_.get(), &e);
    add_clock_listener(this);
  }

  uint64_t add(WaitRequest request, WaitCallback callback) {
    std::lock_guard lock(mu_);
    if (!started_) {
      if (!start_detached("Wait Thread", [this] { serve(); }))
        return 0;
      started_ = true;
    }
    const uint64_t id = next_id_++;
    entries_.emplace(id, Registration{request, std::move(callback), passed_on_manual_clock(request.deadline)});
    if (request.handle.valid() && !watch_locked(request.handle.fd, id)) {
      return id;  // fires on the waiter thread, which watch_locked woke
    }
    // A descriptor needs no wake-up: epoll reports it by itself. A deadline
    // may be earlier than the one the waiter sleeps towards.
    if (request.deadline)
      wake();
    return id;
  }

  bool remove(uint64_t id) {
    WaitCallback dropped;  // destroyed outside the lock
    std::lock_guard lock(mu_);
    auto it = entries_.find(id);
    if (it == entries_.end())
      return false;
    dropped = std::move(it->second.callback);
    if (it->second.request.handle.valid())
      unwatch_locked(it->second.request.handle.fd, id);
    entries_.erase(it);
    std::erase_if(immediate_, [id](const auto& entry) { return entry.first == id; });
    return true;
  }

  std::optional<Nanos> next_deadline() override {
    if (!current_clock().is_manual())
      return std::nullopt;
    std::lock_guard lock(mu_);
    return earliest_locked();
  }

  void on_time_reached(Nanos now) override {
    if (current_clock().is_manual())
      run(take_expired(now));
  }

  void on_clock_changed() override {
    std::lock_guard lock(mu_);
    wake();
  }

 private:
  // Read under mu_, so an advance that moves past the deadline after this
  // read times the registration out itself.
  static bool passed_on_manual_clock(std::optional<Nanos> deadline) {
    if (!deadline)
      return false;
    const ClockRead clock = current_clock();
    return clock.is_manual() && *deadline <= clock.now();
  }

  void wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wake_.get(), &one, sizeof(one));
  }

  // Adds the registration to its descriptor's watch. False when epoll cannot
  // watch the descriptor; the registration then fires at once (a regular
  // file is always ready, as poll says; a closed descriptor fails).
  bool watch_locked(int fd, uint64_t id) {
    Watched& w = watched_[fd];
    const uint32_t before = w.interest;
    w.ids.push_back(id);
    w.interest |= static_cast<uint16_t>(entries_.at(id).request.events);
    if (w.ids.size() > 1 && w.interest == before)
      return true;
    epoll_event e{};
    e.events = w.interest;
    e.data.fd = fd;
    int rc = ::epoll_ctl(epoll_.get(), w.ids.size() == 1 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &e);
    if (rc != 0 && errno == ENOENT)  // the descriptor was closed and its number reused
      rc = ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, fd, &e);
    if (rc != 0 && errno == EEXIST)
      rc = ::epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, fd, &e);
    if (rc == 0)
      return true;
    immediate_.emplace_back(id, errno == EPERM ? WaitOutcome::Signalled : WaitOutcome::Failed);
    std::erase(w.ids, id);
    w.interest = before;
    if (w.ids.empty())
      watched_.erase(fd);
    wake();
    return false;
  }

  void unwatch_locked(int fd, uint64_t id) {
    auto it = watched_.find(fd);
    if (it == watched_.end() || std::find(it->second.ids.begin(), it->second.ids.end(), id) == it->second.ids.end())
      return;
    Watched& w = it->second;
    std::erase(w.ids, id);
    uint32_t interest = 0;
    for (uint64_t other : w.ids)
      interest |= static_cast<uint16_t>(entries_.at(other).request.events);
    if (w.ids.empty()) {
      // Fails harmlessly when the owner already closed the descriptor.
      ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
      watched_.erase(it);
      return;
    }
    if (interest != w.interest) {
      w.interest = interest;
      epoll_event e{};
      e.events = interest;
      e.data.fd = fd;
      ::epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, fd, &e);
    }
  }

  std::optional<Nanos> earliest_locked() const {
    std::optional<Nanos> next;
    for (const auto& [id, r] : entries_) {
      if (r.request.deadline && (!next || *r.request.deadline < *next))
        next = r.request.deadline;
    }
    return next;
  }

  Fired take_locked(std::map<uint64_t, Registration>::iterator it, WaitOutcome outcome, short revents) {
    Fired fired{std::move(it->second.callback), outcome, revents};
    if (it->second.request.handle.valid())
      unwatch_locked(it->second.request.handle.fd, it->first);
    entries_.erase(it);
    return fired;
  }

  // The registrations whose deadline is at or before `now`; with
  // `late_only`, only those that were late when added.
  std::vector<Fired> take_expired(Nanos now, bool late_only = false) {
    std::vector<Fired> fired;
    std::lock_guard lock(mu_);
    for (auto it = entries_.begin(); it != entries_.end();) {
      auto here = it++;
      const Registration& r = here->second;
      if (r.request.deadline && *r.request.deadline <= now && (r.late || !late_only))
        fired.push_back(take_locked(here, WaitOutcome::TimedOut, 0));
    }
    return fired;
  }

  // Under a manual clock a deadline reached by an advance fires on the
  // advancing thread (on_time_reached), never here.
  std::vector<Fired> take_expired_here() {
    Nanos now{};
    bool manual = false;
    {
      const ClockRead clock = current_clock();
      now = clock.now();
      manual = clock.is_manual();
    }
    return take_expired(now, manual);
  }

  static void run(std::vector<Fired> fired) {
    for (Fired& f : fired) {
      f.callback(f.outcome, f.revents);
      f.callback = nullptr;
    }
  }

  // Under the system clock the wait ends at the earliest deadline; under a
  // manual clock only a wake-up or a descriptor ends it.
  int timeout_locked() const {
    const std::optional<Nanos> next = earliest_locked();
    if (!next || current_clock().is_manual())
      return -1;
    const int64_t ms = std::chrono::ceil<std::chrono::milliseconds>(*next - current_clock().now()).count();
    return static_cast<int>(std::clamp<int64_t>(ms, 0, INT_MAX));
  }

  void serve() {
    epoll_event events[kMaxEvents];
    for (;;) {
      int timeout = -1;
      {
        std::lock_guard lock(mu_);
        timeout = timeout_locked();
      }
      const int n = ::epoll_wait(epoll_.get(), events, kMaxEvents, timeout);
      if (n < 0 && errno != EINTR)
        continue;
      std::vector<Fired> fired;
      for (int i = 0; i < n; ++i) {
        if (events[i].data.fd == wake_.get()) {
          uint64_t drained = 0;
          [[maybe_unused]] ssize_t taken = ::read(wake_.get(), &drained, sizeof(drained));
          continue;
        }
        take_ready(events[i].data.fd, static_cast<short>(events[i].events), fired);
      }
      take_immediate(fired);
      run(std::move(fired));
      run(take_expired_here());
    }
  }

  void take_ready(int fd, short revents, std::vector<Fired>& fired) {
    std::lock_guard lock(mu_);
    auto w = watched_.find(fd);
    if (w == watched_.end())
      return;  // removed while we waited
    const std::vector<uint64_t> ids = w->second.ids;
    for (uint64_t id : ids) {
      auto it = entries_.find(id);
      if (it == entries_.end())
        continue;
      const short seen = static_cast<short>(revents & (it->second.request.events | POLLERR | POLLHUP));
      if (seen == 0)
        continue;
      if ((seen & POLLIN) && !consume_signal(it->second.request.handle))
        continue;  // another waiter took the auto-reset signal
      fired.push_back(take_locked(it, WaitOutcome::Signalled, seen));
    }
  }

  void take_immediate(std::vector<Fired>& fired) {
    std::lock_guard lock(mu_);
    for (const auto& [id, outcome] : immediate_) {
      auto it = entries_.find(id);
      if (it != entries_.end()) {
        const short revents = outcome == WaitOutcome::Failed ? short{POLLNVAL} : it->second.request.events;
        fired.push_back(Fired{std::move(it->second.callback), outcome, revents});
        entries_.erase(it);
      }
    }
    immediate_.clear();
  }

  std::mutex mu_;
  UniqueFd wake_;
  UniqueFd epoll_;
  std::map<uint64_t, Registration> entries_;
  std::unordered_map<int, Watched> watched_;
  // Registrations epoll refused, to fire on the waiter thread.
  std::vector<std::pair<uint64_t, WaitOutcome>> immediate_;
  uint64_t next_id_ = 1;
  bool started_ = false;
};

// Never destroyed: the waiter thread may still be waiting when the process
// exits.
PollWaiter& waiter() {
  static PollWaiter* instance = new PollWaiter;
  return *instance;
}

}  // namespace

uint64_t add_wait(WaitRequest request, WaitCallback callback) {
  if (!callback || (!request.handle.valid() && !request.deadline))
    return 0;
  return waiter().add(request, std::move(callback));
}

bool remove_wait(uint64_t id) { return id != 0 && waiter().remove(id); }

}  // namespace vq::platform
