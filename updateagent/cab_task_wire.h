// How processes of the user share a running cabinet task.
//
// The process that runs a task holds the task's named lock and listens on a
// user socket named after the task in the runtime folder's "cabtasks"
// folder. A process that finds the lock taken connects there: the open
// connection is its join, closing it is its leave. Over the connection the
// running process writes one frame per stage message, the same stream its
// own receivers get (thinned the same way); the joined process posts each to
// its own windows with their own message numbers. Nothing travels the other
// way; bytes sent to the running process are read and dropped.
//
// Any thread; nothing throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/endian/little_endian.h"

namespace cab_task_wire {

inline constexpr uint8_t kMagic[4] = {'V', 'Q', 'C', 'T'};

struct Frame {
  uint8_t magic[4];            // 0x00 kMagic
  vq::platform::Le32 task_id;  // 0x04 the running task's id
  vq::platform::Le32 value;    // 0x08 (value << 16) | stage
  vq::platform::Le32 zero;     // 0x0C
};
static_assert(sizeof(Frame) == 16);

Frame MakeFrame(uint32_t task_id, uint32_t value);
bool FrameIsValid(const Frame& frame);

// The socket of the task of that name; empty when the runtime folder cannot
// be had.
std::string TaskSocketPath(std::u16string_view task_name);

}  // namespace cab_task_wire
