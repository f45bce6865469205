// Descriptor operations beyond opening: duplicating a descriptor someone
// else owns, and writing a whole buffer. Thread-safe (no state of their own).
#pragma once

#include <cstddef>

#include "platform/fd/unique_fd.h"

namespace vq::platform {

// A close-on-exec duplicate numbered 1 or higher, so it can never be taken
// for descriptor 0 ("none" in the engine's interface). Empty on failure or
// for a descriptor below 1.
UniqueFd duplicate_fd(int fd);

// Writes all `count` bytes, resuming after interruptions. 0 when done, else
// the error number (ENOSPC for a write that makes no progress).
int write_all(int fd, const void* data, size_t count);

}  // namespace vq::platform
