#include "pagehost/host_end_watch.h"

#include <map>
#include <mutex>
#include <utility>

#include "common/log_rate_limit.h"
#include "common/log_writer.h"
#include "platform/clock/clock.h"
#include "platform/fd/fd_io.h"
#include "platform/fd/unique_fd.h"
#include "platform/process/process_exit.h"
#include "platform/wait/poll_waiter.h"

namespace pagehost {

namespace {

using vq::platform::Nanos;

long long Milliseconds(std::chrono::milliseconds span) { return static_cast<long long>(span.count()); }

}  // namespace

struct HostEndWatch::State : std::enable_shared_from_this<State> {
  struct Client {
    vq::platform::UniqueFd watched;
    uint64_t wait = 0;
    bool open = true;
  };

  State(std::chrono::milliseconds no_client, std::chrono::milliseconds way_out, EndFunction end_function)
      : no_client_budget(no_client), way_out_budget(way_out), end(std::move(end_function)) {}

  void OnHangUp(const void* client) {
    std::lock_guard lock(mutex);
    const auto found = clients.find(client);
    if (found == clients.end() || !found->second.open)
      return;
    found->second.open = false;
    found->second.wait = 0;
    LeftLocked();
  }

  // One connection fewer is open; with none left the process gets its
  // budget.
  void LeftLocked() {
    if (--open == 0 && !dropped)
      ArmLocked(Reason::kNoClient, no_client_budget, 0);
  }

  void ArmLocked(Reason why, std::chrono::milliseconds budget, int32_t code) {
    const Nanos due = vq::platform::current_clock().now() + budget;
    if (deadline_wait != 0 && deadline <= due)
      return;
    DisarmLocked();
    const uint64_t wait = vq::platform::add_wait({vq::platform::WaitHandle{}, POLLIN, due},
                                                 [weak = weak_from_this()](vq::platform::WaitOutcome, short) {
                                                   if (const std::shared_ptr<State> self = weak.lock())
                                                     self->Fire();
                                                 });
    if (wait == 0) {
      VQ_LOG(kLogError, u"the host's end cannot be bounded: the waiter thread does not run");
      return;
    }
    deadline_wait = wait;
    deadline = due;
    reason = why;
    exit_code = code;
  }

  void DisarmLocked() {
    if (deadline_wait != 0)
      vq::platform::remove_wait(deadline_wait);
    deadline_wait = 0;
  }

  void Fire() {
    Reason why;
    int32_t code;
    {
      std::lock_guard lock(mutex);
      if (dropped || deadline_wait == 0 || vq::platform::current_clock().now() < deadline)
        return;  // dropped, or replaced while this was on its way
      why = reason;
      code = exit_code;
    }
    end(why, code);
  }

  const std::chrono::milliseconds no_client_budget;
  const std::chrono::milliseconds way_out_budget;
  const EndFunction end;

  mutable std::mutex mutex;
  std::map<const void*, Client> clients;
  size_t open = 0;
  uint64_t deadline_wait = 0;
  Nanos deadline{};
  Reason reason = Reason::kNoClient;
  int32_t exit_code = 0;
  bool loop_ended = false;
  bool dropped = false;
};

HostEndWatch::HostEndWatch(std::chrono::milliseconds no_client_budget, std::chrono::milliseconds way_out_budget,
                           EndFunction end) {
  if (!end) {
    end = [no_client_budget, way_out_budget](Reason reason, int32_t exit_code) {
      if (reason == Reason::kNoClient)
        VQ_LOG(kLogError, u"no client has been connected for %lld ms and the host has not ended: it ends now",
               Milliseconds(no_client_budget));
      else
        VQ_LOG(kLogError,
               u"the host's way out took more than %lld ms: it ends without finishing it, and what the engine had "
               u"not yet written is lost",
               Milliseconds(way_out_budget));
      LogRateLimit::WriteAllTotals();
      vq::platform::exit_process_now(exit_code);
    };
  }
  state_ = std::make_shared<State>(no_client_budget, way_out_budget, std::move(end));
}

HostEndWatch::~HostEndWatch() {
  std::lock_guard lock(state_->mutex);
  state_->dropped = true;
  state_->DisarmLocked();
  for (auto& [key, client] : state_->clients) {
    if (client.wait != 0)
      vq::platform::remove_wait(client.wait);
  }
  state_->clients.clear();
}

void HostEndWatch::ClientConnected(const void* client, int fd) {
  // A duplicate of its own, so the watch never polls a descriptor number
  // the server has closed and reused.
  vq::platform::UniqueFd watched = vq::platform::duplicate_fd(fd);
  std::lock_guard lock(state_->mutex);
  State& state = *state_;
  if (state.clients.contains(client))
    return;
  State::Client& entry = state.clients[client];
  ++state.open;
  if (state.deadline_wait != 0 && state.reason == Reason::kNoClient)
    state.DisarmLocked();
  if (!watched.valid()) {
    VQ_LOG(kLogWarn, u"a client's end cannot be watched: the client check alone sees it go");
    return;
  }
  // POLLHUP and POLLERR always count; POLLRDHUP is the peer's close of a
  // socket whose own end is still open.
  entry.wait = vq::platform::add_wait({vq::platform::WaitHandle{watched.get()}, POLLRDHUP, std::nullopt},
                                      [weak = std::weak_ptr<State>(state_), client](vq::platform::WaitOutcome, short) {
                                        if (const std::shared_ptr<State> self = weak.lock())
                                          self->OnHangUp(client);
                                      });
  entry.watched = std::move(watched);
}

void HostEndWatch::ClientClosed(const void* client) {
  vq::platform::UniqueFd watched;
  {
    std::lock_guard lock(state_->mutex);
    const auto found = state_->clients.find(client);
    if (found == state_->clients.end())
      return;
    if (found->second.wait != 0)
      vq::platform::remove_wait(found->second.wait);
    watched = std::move(found->second.watched);
    const bool was_open = found->second.open;
    state_->clients.erase(found);
    if (was_open)
      state_->LeftLocked();
  }
  // Closed last: the peer sees the connection end only once no copy is open.
}

void HostEndWatch::LoopEnded(int32_t exit_code) {
  std::lock_guard lock(state_->mutex);
  if (state_->loop_ended || state_->dropped)
    return;
  state_->loop_ended = true;
  state_->ArmLocked(Reason::kWayOut, state_->way_out_budget, exit_code);
}

size_t HostEndWatch::OpenClients() const {
  std::lock_guard lock(state_->mutex);
  return state_->open;
}

bool HostEndWatch::Armed() const {
  std::lock_guard lock(state_->mutex);
  return state_->deadline_wait != 0;
}

}  // namespace pagehost
