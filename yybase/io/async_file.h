// Overlapped reads and writes on a descriptor (file, socket or pipe).
//
// FileIoAsyncOperation is one transfer (io_async_operation.h); its result is
// the number of bytes moved. A read completes with what is there (at least
// one byte, up to the length); at the end of a file or stream it completes
// with 0 bytes and the Win32 result ERROR_HANDLE_EOF (file) or
// ERROR_BROKEN_PIPE (stream). A write completes once all its bytes are out.
// A failed transfer is a Completed operation whose Win32 result says why
// (GetResults then returns the bytes moved and, when that is 0, sets the
// thread's last error to the result); Error is never used for I/O failures.
//
// AsyncFile names a descriptor (it does not own it) that was prepared with
// the dispatcher's BindIo. Regular files are read and written at the given
// offset; streams ignore it. One write at a time per stream: bytes of two
// writes in flight on one socket may interleave.
//
// A token (optional) cancels a pending transfer when it is canceled; the
// operation then becomes Canceled on a pool thread. A token canceled before
// the start gives a Canceled operation and no transfer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/fd/nonblocking_io.h"
#include "yybase/io/io_async_operation.h"
#include "yybase/threading/cancellation.h"

namespace YY::Base::IO {

class FileIoAsyncOperation final : public Threading::IoAsyncOperation<unsigned int>,
                                   public Threading::CancellationTokenCancelHandle {
 public:
  enum class Direction { Read, Write };
  struct Transfer {
    Direction direction;
    int fd;
    vq::platform::FdKind kind;
    uint64_t offset;
    void* buffer;  // read into, or written from
    uint32_t length;
  };

  FileIoAsyncOperation(const Transfer& transfer, Memory::RefPtr<Threading::CancellationToken> token);
  // Unregisters from the token.
  ~FileIoAsyncOperation() override;

  // Starts the transfer (or, with the token already canceled, cancels).
  static Memory::RefPtr<FileIoAsyncOperation> Start(const Transfer& transfer,
                                                    Memory::RefPtr<Threading::CancellationToken> token);

  unsigned int GetResults() override;
  // ERROR_IO_PENDING (997) until the transfer has finished, then 0 or the
  // Win32 code of its failure.
  uint32_t GetWin32Result() const { return win32_.load(); }
  // Bytes moved so far.
  uint32_t GetBytesTransferred() const { return moved_.load(); }

 private:
  Progress Attempt(short revents) override;
  void TransferFinished() override { CompleteTransfer(moved_.load()); }
  void OnCancel() override;

  Transfer transfer_;
  std::atomic<uint32_t> moved_{0};
  std::atomic<uint32_t> win32_;
};

class AsyncFile {
 public:
  AsyncFile() = default;
  // `fd` stays the caller's; it must have been bound with BindIo.
  explicit AsyncFile(int fd);

  int GetHandle() const { return fd_; }
  vq::platform::FdKind GetKind() const { return kind_; }
  bool IsValid() const { return fd_ >= 0; }

  Memory::RefPtr<FileIoAsyncOperation> ReadAsync(uint64_t offset, void* buffer, uint32_t length) const;
  Memory::RefPtr<FileIoAsyncOperation> WriteAsync(uint64_t offset, const void* data, uint32_t length) const;

  // Callback forms: the callback gets (0, bytes) when bytes moved, else
  // (the transfer's Win32 result, 0). A transfer that finished at once calls
  // it before returning, on this thread; a later one calls it on the runner
  // that is current now (or on the completing thread without one), and not
  // at all once that runner is gone or the operation was canceled. Returns
  // 0, or 1223 (ERROR_CANCELLED) or the low word of the failure when the
  // transfer ended without calling back.
  long AsyncRead(uint64_t offset, void* buffer, uint32_t length,
                 std::function<void(long, unsigned int)> callback) const;
  long AsyncWrite(uint64_t offset, const void* data, uint32_t length,
                  std::function<void(long, unsigned int)> callback) const;

 private:
  int fd_ = -1;
  vq::platform::FdKind kind_ = vq::platform::FdKind::Stream;
};

// The token-taking forms.
Memory::RefPtr<FileIoAsyncOperation> AsyncRead(const AsyncFile& file, uint64_t offset, void* buffer, uint32_t length,
                                               Memory::RefPtr<Threading::CancellationToken> token = {});
Memory::RefPtr<FileIoAsyncOperation> AsyncWrite(const AsyncFile& file, uint64_t offset, const void* data,
                                                uint32_t length,
                                                Memory::RefPtr<Threading::CancellationToken> token = {});

}  // namespace YY::Base::IO
