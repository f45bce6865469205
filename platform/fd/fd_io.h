// Descriptor operations beyond opening: duplicating a descriptor someone
// else owns, writing a whole buffer, and leaving holes in a file. Thread-safe
// (no state of their own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/fd/unique_fd.h"

namespace vq::platform {

// A close-on-exec duplicate numbered 1 or higher, so it can never be taken
// for descriptor 0 ("none" in the engine's interface). Empty on failure or
// for a descriptor below 1.
UniqueFd duplicate_fd(int fd);

// Writes all `count` bytes, resuming after interruptions. 0 when done, else
// the error number (ENOSPC for a write that makes no progress).
int write_all(int fd, const void* data, size_t count);

// Moves the file position `count` bytes on without writing: what is skipped
// reads as zeros and, on file systems with sparse files, takes no space once
// something is written after it or the length is set. 0 or the error number.
int skip_ahead(int fd, uint64_t count);

// Sets the file's length (a hole when it grows). 0 or the error number
// (EFBIG when the file system cannot hold that length).
int set_file_length(int fd, uint64_t length);

// The length of the file `fd` refers to; empty when it cannot be had.
std::optional<uint64_t> file_length(int fd);

// The file system that holds `fd`: the bytes a writer without privileges
// may still use, and its whole size.
struct FileSystemSpace {
  uint64_t available = 0;
  uint64_t total = 0;
};
// Empty when the file system does not say.
std::optional<FileSystemSpace> file_system_space(int fd);

}  // namespace vq::platform
