// HostEndWatch: bounds how long the page server outlives its clients and
// its own way out, on the process's poll waiter rather than the main thread.
// The main thread spends its time inside the engine, which can wait there
// for its helper processes as long as a loaded machine keeps them from
// running; no client check runs then, yet the host must not stay behind
// its last client.
//
// Each connected client's socket is watched (a duplicate of its descriptor,
// never read) for its peer's hang-up. Once at least one client came and
// none is open any more, the process ends `no_client_budget` later unless a
// client connects first; normally the client check ends the loop well
// before. Once the host's loop has ended (any way out), the process ends
// `way_out_budget` later whatever is still running. The earlier of the two
// holds. Ending writes one log line saying why and the log limits' totals,
// then exits at once with the exit code given.
//
// Threads: the methods run on the page server's thread; hang-ups and the
// deadline are met on the poll waiter's. The state is shared under a lock.
// Destroying the watch drops its deadline; the process then ends as usual.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace pagehost {

class HostEndWatch {
 public:
  enum class Reason { kNoClient, kWayOut };
  // How the process ends; the default logs, writes the log limits' totals
  // and ends the process at once. Runs on the poll waiter's thread.
  using EndFunction = std::function<void(Reason reason, int32_t exit_code)>;

  HostEndWatch(std::chrono::milliseconds no_client_budget, std::chrono::milliseconds way_out_budget,
               EndFunction end = {});
  ~HostEndWatch();
  HostEndWatch(const HostEndWatch&) = delete;
  HostEndWatch& operator=(const HostEndWatch&) = delete;

  // `client` (a key) connected on `fd`, which the caller keeps owning; a
  // deadline for want of clients is dropped.
  void ClientConnected(const void* client, int fd);
  // The server closed `client`'s connection, or met its end first.
  void ClientClosed(const void* client);
  // The host's loop ended with `exit_code`.
  void LoopEnded(int32_t exit_code);

  // For tests: connections still open, and whether a deadline is set.
  size_t OpenClients() const;
  bool Armed() const;

 private:
  struct State;
  // Shared with the waits' callbacks, which may run as the watch goes.
  std::shared_ptr<State> state_;
};

}  // namespace pagehost
