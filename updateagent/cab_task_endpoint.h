// The running side of a shared cabinet task (cab_task_wire.h): listens on
// the task's socket, tells the task's message window of each joined and
// departed process, and writes the stage frames to the joined processes.
//
// Threads: one thread of its own per endpoint does every socket operation.
// Joins and leaves reach the window as kCabRemoteJoinMessage posted with the
// connection's id in wparam and 1 (joined) or 0 (left) in lparam. Send may
// be called from any thread; frames go out in the order sent, each within a
// second, and a process that does not take them in time is dropped (and
// reported as left). Destruction stops the thread, closes every connection
// (the joined processes see the end of the task) and removes the socket.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/window/win_types.h"

inline constexpr uint32_t kCabRemoteJoinMessage = 0x1402;

class CabTaskEndpoint {
 public:
  // Null (with the reason) when the socket cannot be had.
  static std::unique_ptr<CabTaskEndpoint> Start(std::u16string_view task_name, vq::win::Hwnd window,
                                                std::string* error);
  ~CabTaskEndpoint();
  CabTaskEndpoint(const CabTaskEndpoint&) = delete;
  CabTaskEndpoint& operator=(const CabTaskEndpoint&) = delete;

  // Queues one stage frame for a joined process; nothing for a connection
  // that has gone.
  void Send(uint64_t connection, uint32_t task_id, uint32_t value);

 private:
  struct Impl;
  explicit CabTaskEndpoint(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};
