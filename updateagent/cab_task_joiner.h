// The joining side of a shared cabinet task (cab_task_wire.h): this
// process's windows that asked for a task another process runs.
//
// One connection per task name serves every window of this process that
// joined it; each window has one message number (a later join of the same
// window replaces it), and leaving removes the window. The connection closes
// when its last window leaves, or ends when the running process ends the
// task. A reader thread per connection posts each stage frame to every
// joined window with the caller poster.
//
// Join and leave run on the agent's thread. A reader owns what it touches
// (its connection's state and a copy of the poster) and ends by itself once
// its connection is closed or ended; destruction closes every connection.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "updateagent/caller_delivery.h"

class CabTaskJoiner {
 public:
  enum class Result { kJoined, kLeft, kUnreachable };

  explicit CabTaskJoiner(CallerPoster poster);
  ~CabTaskJoiner();
  CabTaskJoiner(const CabTaskJoiner&) = delete;
  CabTaskJoiner& operator=(const CabTaskJoiner&) = delete;

  // `message` 0 leaves. kUnreachable when no process serves the task.
  Result Join(const std::u16string& task_name, vq::win::Hwnd window, uint32_t message);

 private:
  struct Link;
  CallerPoster poster_;
  std::map<std::u16string, std::shared_ptr<Link>> links_;
};
