// Descriptor operations beyond opening: duplicating a descriptor someone
// else owns, writing or reading a whole buffer, and leaving holes in a file.
// Interrupted calls are resumed. Thread-safe (no state of their own). Every
// fallible call answers a Status or Result whose error carries the system's
// error number in `os_error`; a duplicate is a UniqueFd, empty for none. Single
// transfer attempts are in nonblocking_io.h, the socket transfers with a
// deadline in platform/ipc/user_socket.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/fd/unique_fd.h"
#include "platform/result/result.h"

namespace vq::platform {

// A close-on-exec duplicate numbered 1 or higher, so it can never be taken
// for descriptor 0 ("none" in the engine's interface). Empty on failure or
// for a descriptor below 1.
[[nodiscard]] UniqueFd duplicate_fd(int fd);

// Writes all `count` bytes, resuming after interruptions. An error of kind
// io when a write fails (ENOSPC for a write that makes no progress).
[[nodiscard]] Status write_all(int fd, const void* data, size_t count);

// Reads exactly `count` bytes from the file position, or from `offset`
// without moving it. An error of kind io when a read fails or the file
// ends first (what was read stays in `data`).
[[nodiscard]] Status read_exact(int fd, void* data, size_t count);
[[nodiscard]] Status read_exact_at(int fd, uint64_t offset, void* data, size_t count);

// Moves the file position `count` bytes on without writing: what is skipped
// reads as zeros and, on file systems with sparse files, takes no space once
// something is written after it or the length is set. EFBIG when the
// position would pass the largest offset.
[[nodiscard]] Status skip_ahead(int fd, uint64_t count);

// Sets the file's length (a hole when it grows). EFBIG when the file system
// cannot hold that length.
[[nodiscard]] Status set_file_length(int fd, uint64_t length);

// The length of the file `fd` refers to.
[[nodiscard]] Result<uint64_t> file_length(int fd);

// The file system that holds `fd`: the bytes a writer without privileges
// may still use, and its whole size.
struct FileSystemSpace {
  uint64_t available = 0;
  uint64_t total = 0;
};
// An error when the file system does not say.
[[nodiscard]] Result<FileSystemSpace> file_system_space(int fd);

}  // namespace vq::platform
