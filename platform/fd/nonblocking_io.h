// Single transfer attempts on non-blocking descriptors, for asynchronous
// I/O that waits for readiness with the waiter thread
// (platform/wait/poll_waiter.h) between attempts.
//
// A regular file is read and written at an offset (pread/pwrite; it never
// blocks); anything else is a stream whose position is its own (the offset
// is ignored). Sockets are written with MSG_NOSIGNAL, so a peer that went
// away gives EPIPE instead of a signal. Interrupted calls are retried.
// Thread-safe (no state of their own).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vq::platform {

enum class FdKind { RegularFile, Socket, Stream };

// The kind of an open descriptor; Stream when it cannot be told.
FdKind fd_kind(int fd);

// Switches the descriptor to non-blocking mode; false for one that is not
// open.
[[nodiscard]] bool set_nonblocking(int fd);

struct TransferStep {
  size_t bytes = 0;  // moved by this attempt
  int error = 0;     // errno; EAGAIN: nothing can move now
};

// At most `count` bytes. 0 bytes without an error is the end of the file or
// of the stream (the peer closed it).
[[nodiscard]] TransferStep read_some(int fd, FdKind kind, uint64_t offset, void* buffer, size_t count);
[[nodiscard]] TransferStep write_some(int fd, FdKind kind, uint64_t offset, const void* data, size_t count);

}  // namespace vq::platform
