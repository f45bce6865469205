#include "yybase/io/async_file.h"

#include "platform/thread/thread_pool.h"
#include "platform/window/errors.h"
#include "yybase/io/io_errors.h"
#include "yybase/threading/task.h"

namespace YY::Base::IO {

using Threading::AsyncStatus;

FileIoAsyncOperation::FileIoAsyncOperation(const Transfer& transfer, Memory::RefPtr<Threading::CancellationToken> token)
    : IoAsyncOperation(std::move(token)), transfer_(transfer), win32_(ERROR_IO_PENDING) {}

FileIoAsyncOperation::~FileIoAsyncOperation() {
  if (const auto& token = GetToken())
    token->Unregister(this);
}

Memory::RefPtr<FileIoAsyncOperation> FileIoAsyncOperation::Start(const Transfer& transfer,
                                                                 Memory::RefPtr<Threading::CancellationToken> token) {
  auto op = Memory::MakeRefPtr<FileIoAsyncOperation>(transfer, std::move(token));
  if (op->IsCancellationRequested()) {
    op->Cancel();
    return op;
  }
  const short events = transfer.direction == Direction::Read ? POLLIN : POLLOUT;
  if (op->StartTransfer(transfer.fd, events, Memory::RefPtr<Memory::RefValue>(op.Get()))) {
    op->CompleteTransfer(op->moved_.load());
    return op;
  }
  if (op->IsCancellationRequested())
    op->Cancel();
  else if (const auto& held = op->GetToken())
    held->Register(op.Get());  // calls OnCancel at once when canceled meanwhile
  return op;
}

FileIoAsyncOperation::Progress FileIoAsyncOperation::Attempt(short revents) {
  const bool writing = transfer_.direction == Direction::Write;
  if (revents & POLLNVAL) {
    win32_ = ERROR_INVALID_HANDLE;
    return Progress::Done;
  }
  for (;;) {
    const uint32_t moved = moved_.load();
    auto* at = static_cast<char*>(transfer_.buffer) + moved;
    const vq::platform::TransferStep step =
        writing ? vq::platform::write_some(transfer_.fd, transfer_.kind, transfer_.offset + moved, at,
                                           transfer_.length - moved)
                : vq::platform::read_some(transfer_.fd, transfer_.kind, transfer_.offset, at, transfer_.length);
    if (step.error == EAGAIN)
      return Progress::Again;
    if (step.error != 0) {
      win32_ = Win32ErrorFromErrno(step.error, writing);
      return Progress::Done;
    }
    moved_ = moved + static_cast<uint32_t>(step.bytes);
    if (!writing) {
      const bool at_end = step.bytes == 0 && transfer_.length != 0;
      const uint32_t end_code =
          transfer_.kind == vq::platform::FdKind::RegularFile ? ERROR_HANDLE_EOF : ERROR_BROKEN_PIPE;
      win32_ = at_end ? end_code : 0;
      return Progress::Done;
    }
    if (moved_.load() == transfer_.length) {
      win32_ = 0;
      return Progress::Done;
    }
    if (step.bytes == 0) {
      win32_ = ERROR_DISK_FULL;  // a write that makes no progress would never end
      return Progress::Done;
    }
  }
}

unsigned int FileIoAsyncOperation::GetResults() {
  const unsigned int bytes = IoAsyncOperation::GetResults();
  if (bytes == 0)
    vq::win::set_last_error(win32_.load());
  return bytes;
}

// Runs with the token's lock held: the cancellation itself (which runs the
// operation's handlers and may drop its last reference) goes to a pool
// thread.
void FileIoAsyncOperation::OnCancel() {
  if (!RefValue::TryAddRef(this))
    return;  // being destroyed; its destructor waits for this to return
  if (!vq::platform::submit_to_thread_pool([this] {
        Cancel();
        Release();
      })) {
    // Without a pool thread: cancel here and keep the reference, whose
    // release could destroy the operation under the token's lock.
    Cancel();
  }
}

AsyncFile::AsyncFile(int fd) : fd_(fd), kind_(fd >= 0 ? vq::platform::fd_kind(fd) : vq::platform::FdKind::Stream) {}

Memory::RefPtr<FileIoAsyncOperation> AsyncRead(const AsyncFile& file, uint64_t offset, void* buffer, uint32_t length,
                                               Memory::RefPtr<Threading::CancellationToken> token) {
  return FileIoAsyncOperation::Start(
      {FileIoAsyncOperation::Direction::Read, file.GetHandle(), file.GetKind(), offset, buffer, length},
      std::move(token));
}

Memory::RefPtr<FileIoAsyncOperation> AsyncWrite(const AsyncFile& file, uint64_t offset, const void* data,
                                                uint32_t length, Memory::RefPtr<Threading::CancellationToken> token) {
  return FileIoAsyncOperation::Start({FileIoAsyncOperation::Direction::Write, file.GetHandle(), file.GetKind(), offset,
                                      const_cast<void*>(data), length},
                                     std::move(token));
}

Memory::RefPtr<FileIoAsyncOperation> AsyncFile::ReadAsync(uint64_t offset, void* buffer, uint32_t length) const {
  return IO::AsyncRead(*this, offset, buffer, length);
}

Memory::RefPtr<FileIoAsyncOperation> AsyncFile::WriteAsync(uint64_t offset, const void* data, uint32_t length) const {
  return IO::AsyncWrite(*this, offset, data, length);
}

namespace {

long CallBack(const Memory::RefPtr<FileIoAsyncOperation>& op, std::function<void(long, unsigned int)> callback) {
  auto code_of = [](FileIoAsyncOperation* done) {
    const uint32_t bytes = done->GetBytesTransferred();
    return bytes != 0 ? 0L : static_cast<long>(done->GetWin32Result());
  };
  switch (op->GetStatus()) {
    case AsyncStatus::Completed: callback(code_of(op.Get()), op->GetBytesTransferred()); return 0;
    case AsyncStatus::Canceled: return static_cast<long>(ERROR_CANCELLED);
    case AsyncStatus::Error: return static_cast<long>(static_cast<uint32_t>(op->GetErrorCode()) & 0xFFFF);
    case AsyncStatus::Started: break;
  }
  // The continuation runs while the operation is held for it, so a plain
  // pointer does; holding a reference would tie the two together for as
  // long as the transfer is pending.
  FileIoAsyncOperation* raw = op.Get();
  Threading::Task<unsigned int>(op).Then([raw, code_of, callback = std::move(callback)](unsigned int) {
    callback(code_of(raw), raw->GetBytesTransferred());
  });
  return 0;
}

}  // namespace

long AsyncFile::AsyncRead(uint64_t offset, void* buffer, uint32_t length,
                          std::function<void(long, unsigned int)> callback) const {
  return CallBack(ReadAsync(offset, buffer, length), std::move(callback));
}

long AsyncFile::AsyncWrite(uint64_t offset, const void* data, uint32_t length,
                           std::function<void(long, unsigned int)> callback) const {
  return CallBack(WriteAsync(offset, data, length), std::move(callback));
}

}  // namespace YY::Base::IO
