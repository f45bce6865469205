#include "platform/wait/poll_waiter.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/fd/unique_fd.h"
#include "platform/thread/thread_name.h"

namespace vq::platform {
namespace {

struct Registration {
  WaitRequest request;
  WaitCallback callback;
};

struct Fired {
  WaitCallback callback;
  WaitOutcome outcome;
  short revents;
};

class PollWaiter final : public ClockListener {
 public:
  PollWaiter() : wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) { add_clock_listener(this); }

  uint64_t add(WaitRequest request, WaitCallback callback) {
    std::lock_guard lock(mu_);
    if (!started_) {
      std::thread([this] { serve(); }).detach();
      started_ = true;
    }
    const uint64_t id = next_id_++;
    entries_.emplace(id, Registration{request, std::move(callback)});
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
    entries_.erase(it);
    wake();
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
  void wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wake_.get(), &one, sizeof(one));
  }

  std::optional<Nanos> earliest_locked() const {
    std::optional<Nanos> next;
    for (const auto& [id, r] : entries_) {
      if (r.request.deadline && (!next || *r.request.deadline < *next))
        next = r.request.deadline;
    }
    return next;
  }

  std::vector<Fired> take_expired(Nanos now) {
    std::vector<Fired> fired;
    std::lock_guard lock(mu_);
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->second.request.deadline && *it->second.request.deadline <= now) {
        fired.push_back(Fired{std::move(it->second.callback), WaitOutcome::TimedOut, 0});
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
    return fired;
  }

  static void run(std::vector<Fired> fired) {
    for (Fired& f : fired) {
      f.callback(f.outcome, f.revents);
      f.callback = nullptr;
    }
  }

  // Under the system clock the poll sleeps until the earliest deadline; under
  // a manual clock only a wake-up or a descriptor ends it.
  int poll_timeout_locked() const {
    const std::optional<Nanos> next = earliest_locked();
    if (!next || current_clock().is_manual())
      return -1;
    const int64_t ms = std::chrono::ceil<std::chrono::milliseconds>(*next - current_clock().now()).count();
    return static_cast<int>(std::clamp<int64_t>(ms, 0, INT_MAX));
  }

  void serve() {
    set_current_thread_name("Wait Thread");
    std::vector<pollfd> fds;
    std::vector<uint64_t> ids;
    for (;;) {
      fds.assign(1, pollfd{wake_.get(), POLLIN, 0});
      ids.assign(1, 0);
      int timeout = -1;
      {
        std::lock_guard lock(mu_);
        for (const auto& [id, r] : entries_) {
          if (r.request.handle.valid()) {
            fds.push_back(pollfd{r.request.handle.fd, r.request.events, 0});
            ids.push_back(id);
          }
        }
        timeout = poll_timeout_locked();
      }
      if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
        continue;
      uint64_t drained = 0;
      [[maybe_unused]] ssize_t taken = ::read(wake_.get(), &drained, sizeof(drained));
      run(take_ready(fds, ids));
      run(take_expired(current_clock().now()));
    }
  }

  std::vector<Fired> take_ready(const std::vector<pollfd>& fds, const std::vector<uint64_t>& ids) {
    std::vector<Fired> fired;
    std::lock_guard lock(mu_);
    for (size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents == 0)
        continue;
      auto it = entries_.find(ids[i]);
      if (it == entries_.end())
        continue;  // removed while we polled
      WaitOutcome outcome = WaitOutcome::Signalled;
      if (fds[i].revents & POLLNVAL) {
        outcome = WaitOutcome::Failed;
      } else if ((fds[i].revents & POLLIN) && !consume_signal(it->second.request.handle)) {
        continue;  // another waiter took the auto-reset signal
      }
      fired.push_back(Fired{std::move(it->second.callback), outcome, fds[i].revents});
      entries_.erase(it);
    }
    return fired;
  }

  std::mutex mu_;
  UniqueFd wake_;
  std::map<uint64_t, Registration> entries_;
  uint64_t next_id_ = 1;
  bool started_ = false;
};

// Never destroyed: the waiter thread may still be polling when the process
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
