#include "pageipc/ipc_message_dispatcher.h"

#include <cstring>

#include "common/log_rate_limit.h"
#include "common/log_writer.h"
#include "yybase/threading/dispatch.h"
#include "yybase/threading/task.h"

namespace Webarbor::Ipc {

using YY::Base::E_FAIL;
using YY::Base::E_NOTIMPL;
using YY::Base::E_PENDING;
using YY::Base::S_OK;
using YY::Base::IO::FileIoAsyncOperation;
using YY::Base::Memory::MakeRefPtr;
using YY::Base::Memory::RefPtr;
using YY::Base::Memory::WeakPtr;
using YY::Base::Threading::AsyncStatus;
using YY::Base::Threading::Task;
using YY::Base::Threading::TaskRunner;

// One connection's reading state: the size word, then the message, each
// filled by as many reads as the stream needs.
class IpcMessageDispatcher::IpcLoopContext final : public YY::Base::Memory::RefValue {
 public:
  IpcMessage buffer;     // locked while the message fills it
  char* body = nullptr;  // the buffer's memory while it is locked
  unsigned char size_bytes[4] = {};
  uint32_t size = 0;
  uint32_t got = 0;  // bytes of the size word, then of the message, read so far
  bool in_body = false;
};

IpcMessageDispatcher::IpcMessageDispatcher(ErrorHandler error_handler) : error_handler_(std::move(error_handler)) {}

IpcMessageDispatcher::~IpcMessageDispatcher() { StopTransfers(); }

bool IpcMessageDispatcher::OnIpcMessage(const IpcReceivedMessage&, HRESULT&) { return false; }

void IpcMessageDispatcher::OnIpcError(uint32_t error) {
  if (!pipe_.valid())
    return;
  RefPtr<IpcMessageDispatcher> keep(this);
  FailPendingRequests(E_FAIL);
  if (error_handler_) {
    try {
      error_handler_(error);
    } catch (...) {
    }
  }
}

// Transfers stop before the descriptor closes, so none touches a reused
// descriptor number or a freed buffer.
void IpcMessageDispatcher::StopTransfers() {
  if (stall_timer_)
    stall_timer_->Cancel();
  stall_timer_.Reset();
  if (read_op_)
    read_op_->Cancel();
  if (write_op_)
    write_op_->Cancel();
  read_op_.Reset();
  write_op_.Reset();
}

bool IpcMessageDispatcher::SetPipe(vq::platform::UniqueFd pipe) {
  StopTransfers();
  ClearSending();
  stalled_ = false;
  loop_.Reset();
  pipe_.reset();
  file_ = YY::Base::IO::AsyncFile();
  ++connection_;
  if (!YY::Base::Threading::TaskRunnerDispatch::Get().BindIo(pipe.get()))
    return false;
  pipe_ = std::move(pipe);
  file_ = YY::Base::IO::AsyncFile(pipe_.get());
  return true;
}

void IpcMessageDispatcher::StartIpcLoop() {
  if (!pipe_.valid())
    return;
  runner_ = TaskRunner::GetCurrent();
  loop_ = MakeRefPtr<IpcLoopContext>();
  while (!queue_.empty()) {
    sending_bytes_ += queue_.front().GetLength();
    sending_.push_back(std::move(queue_.front()));
    queue_.pop_front();
  }
  if (!write_op_)
    WriteQueued();
  ReadNext(loop_);
}

void IpcMessageDispatcher::ReadNext(const RefPtr<IpcLoopContext>& context) {
  while (context == loop_ && pipe_.valid()) {
    void* into = context->in_body ? static_cast<void*>(context->body + context->got)
                                  : static_cast<void*>(context->size_bytes + context->got);
    const uint32_t want = (context->in_body ? context->size : 4) - context->got;
    RefPtr<FileIoAsyncOperation> read = file_.ReadAsync(0, into, want);
    if (read->GetStatus() == AsyncStatus::Started) {
      read_op_ = read;
      FileIoAsyncOperation* raw = read.Get();
      Task<unsigned int>(read).Then([weak = WeakPtr<IpcMessageDispatcher>(this), context, raw](unsigned int) {
        if (RefPtr<IpcMessageDispatcher> self = weak.Lock(); self && self->OnReadDone(context, raw))
          self->ReadNext(context);
      });
      return;
    }
    if (!OnReadDone(context, read.Get()))
      return;
  }
}

// True when reading goes on at once.
bool IpcMessageDispatcher::OnReadDone(const RefPtr<IpcLoopContext>& context, FileIoAsyncOperation* read) {
  if (context != loop_ || read->GetStatus() != AsyncStatus::Completed)
    return false;
  read_op_.Reset();
  const uint32_t bytes = read->GetBytesTransferred();
  if (bytes == 0) {
    // Before a size word the stream's own failure; inside a message the
    // message is cut short.
    const uint32_t code = read->GetWin32Result();
    if (!context->in_body)
      OnIpcError(code != 0 ? code : YY::Base::ERROR_BROKEN_PIPE);
    else
      OnIpcError(code == 0 || code == YY::Base::ERROR_BROKEN_PIPE ? YY::Base::ERROR_BAD_FORMAT : code);
    return false;
  }
  context->got += bytes;
  if (!context->in_body) {
    if (context->got < 4)
      return true;
    const uint32_t size = vq::platform::load_le32(context->size_bytes);
    if (size < kIpcMessageHeaderSize || size > kIpcMaxMessageSize) {
      OnIpcError(YY::Base::ERROR_BAD_FORMAT);
      return false;
    }
    context->body = context->buffer.LockBuffer(size);
    if (!context->body) {
      OnIpcError(YY::Base::ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    std::memcpy(context->body, context->size_bytes, 4);
    context->size = size;
    context->in_body = true;
    return true;
  }
  if (context->got < context->size)
    return true;
  context->buffer.UnlockBuffer(context->size);
  IpcMessage message = std::move(context->buffer);
  context->body = nullptr;
  context->got = 0;
  context->in_body = false;
  if (RefPtr<TaskRunner> runner = runner_.Lock()) {
    runner->PostTask([weak = WeakPtr<IpcMessageDispatcher>(this), context] {
      if (RefPtr<IpcMessageDispatcher> self = weak.Lock())
        self->ReadNext(context);
    });
    Dispatch(message);
    return false;
  }
  Dispatch(message);  // no runner to post to: read on once it is handled
  return true;
}

void IpcMessageDispatcher::Dispatch(const IpcMessage& message) {
  RefPtr<IpcMessageDispatcher> keep(this);
  const IpcParsedMessage parsed = ParseIpcMessage(message);
  current_request_id_ = parsed.request_id;
  if (IpcItemNameEquals(parsed.name, kReplyIpcMessageName)) {
    HandleReply(parsed.arguments);
    return;
  }
  HRESULT result = E_NOTIMPL;
  OnIpcMessage(IpcReceivedMessage{message, parsed.name, parsed.arguments, parsed.request_id}, result);
  if (result != S_OK && parsed.request_id != 0)
    PostIpcMessage(BuildReplyIpcMessage(parsed.request_id, result));
}

void IpcMessageDispatcher::HandleReply(IpcItemCursor cursor) {
  uint64_t id = 0;
  if (!IpcReadUInt64(cursor, &id))
    return;
  auto found = pending_.find(id);
  if (found == pending_.end())
    return;
  RequestCompletion completion = std::move(found->second);
  pending_.erase(found);
  cursor = NextIpcItem(cursor);
  HRESULT result = E_FAIL;
  if (uint32_t value = 0; IpcReadUInt32(cursor, &value)) {
    result = static_cast<HRESULT>(value);
    if (cursor.PayloadLength() == 4)
      cursor = NextIpcItem(cursor);
  }
  if (completion) {
    try {
      completion(result, cursor);
    } catch (...) {
    }
  }
}

HRESULT IpcMessageDispatcher::PostIpcMessage(IpcMessage message) {
  if (!pipe_.valid()) {
    queue_.push_back(std::move(message));
    return E_PENDING;
  }
  if (stalled_)
    return kIpcPeerNotReading;
  if (message.GetLength() > kIpcMaxMessageSize) {
    static LogRateLimit too_large(u"messages above the limit");
    if (too_large.Allow())
      VQ_LOG(kLogWarn, u"a message of %zu bytes is above the limit and was not sent", message.GetLength());
    return kIpcMessageTooLarge;
  }
  if (!sending_.empty() && WaitingBytes() + message.GetLength() > kMaxUnsentIpcBytes) {
    static LogRateLimit busy(u"messages for a peer that is behind");
    if (busy.Allow())
      VQ_LOG(kLogWarn, u"the peer is behind: %zu bytes wait for it; a message of %zu bytes was not sent",
             WaitingBytes(), message.GetLength());
    WatchForStall();
    return kIpcPeerBusy;
  }
  sending_bytes_ += message.GetLength();
  sending_.push_back(std::move(message));
  if (sending_.size() > 1)
    return S_OK;  // written when the ones before it are out
  return WriteQueued();
}

size_t IpcMessageDispatcher::WaitingBytes() const {
  return sending_.empty() ? 0 : sending_bytes_ - sending_.front().GetLength();
}

uint64_t IpcMessageDispatcher::TakenBytes() const {
  return taken_ + (write_op_ ? write_op_->GetBytesTransferred() : 0);
}

// Drops the peer when it has taken no byte by the time the watch ends: a
// large message read slowly keeps its reader.
void IpcMessageDispatcher::WatchForStall() {
  if (stall_timer_ && stall_timer_->GetErrorCode() == YY::Base::E_PENDING)
    return;
  RefPtr<TaskRunner> runner = runner_.Lock();
  if (!runner)
    runner = TaskRunner::GetCurrent();
  if (!runner)
    return;
  constexpr int64_t k100nsPerMs = 10'000;
  stall_timer_ =
      runner->CreateTimer(kStalledPeerTimeoutMs * k100nsPerMs,
                          [weak = WeakPtr<IpcMessageDispatcher>(this), connection = connection_, taken = TakenBytes()] {
                            const RefPtr<IpcMessageDispatcher> self = weak.Lock();
                            if (self && self->connection_ == connection && self->TakenBytes() == taken &&
                                !self->sending_.empty() && !self->stalled_)
                              self->DropStalledPeer();
                            return false;
                          });
}

void IpcMessageDispatcher::DropStalledPeer() {
  static LogRateLimit stalled(u"peers that do not read");
  if (stalled.Allow())
    VQ_LOG(kLogWarn, u"the peer does not read: %zu bytes wait for it; it is dropped", sending_bytes_);
  stalled_ = true;
  StopTransfers();
  ClearSending();
  loop_.Reset();  // reads nothing more
  // The owner hears of it from its loop: a caller of PostIpcMessage may be
  // in the middle of handling a message of this very connection.
  auto fail = [weak = WeakPtr<IpcMessageDispatcher>(this), connection = connection_] {
    if (RefPtr<IpcMessageDispatcher> self = weak.Lock(); self && self->connection_ == connection)
      self->OnIpcError(YY::Base::ERROR_NOT_ENOUGH_QUOTA);
  };
  RefPtr<TaskRunner> runner = runner_.Lock();
  if (!runner)
    runner = TaskRunner::GetCurrent();
  if (runner)
    runner->PostTask(std::move(fail));
  else
    fail();
}

void IpcMessageDispatcher::ClearSending() {
  std::deque<IpcMessage>().swap(sending_);
  sending_bytes_ = 0;
}

void IpcMessageDispatcher::PopSent() {
  sending_bytes_ -= sending_.front().GetLength();
  sending_.pop_front();
}

size_t IpcMessageDispatcher::HeldBytes() const {
  size_t held = sending_bytes_;
  for (const IpcMessage& message : queue_)
    held += message.GetLength();
  if (loop_ && loop_->in_body)
    held += loop_->size;
  return held;
}

// Writes one message at a time, so two never interleave on the stream.
// Returns how the first write started.
HRESULT IpcMessageDispatcher::WriteQueued() {
  HRESULT first = S_OK;
  bool is_first = true;
  while (!sending_.empty() && pipe_.valid()) {
    const IpcMessage& message = sending_.front();
    RefPtr<FileIoAsyncOperation> write =
        file_.WriteAsync(0, message.GetString(), static_cast<uint32_t>(message.GetLength()));
    if (write->GetStatus() == AsyncStatus::Started) {
      write_op_ = write;
      Task<unsigned int>(write).Then(
          [weak = WeakPtr<IpcMessageDispatcher>(this), connection = connection_](unsigned int) {
            if (RefPtr<IpcMessageDispatcher> self = weak.Lock())
              self->OnWritten(connection);
          });
      return first;
    }
    if (is_first && write->GetWin32Result() != 0)
      first = YY::Base::HRESULT_FROM_WIN32(write->GetWin32Result());
    is_first = false;
    taken_ += write->GetBytesTransferred();
    PopSent();
  }
  return first;
}

// A write's completion only releases its message.
void IpcMessageDispatcher::OnWritten(uint64_t connection) {
  if (connection != connection_)
    return;
  if (write_op_)
    taken_ += write_op_->GetBytesTransferred();
  write_op_.Reset();
  if (!sending_.empty())
    PopSent();
  WriteQueued();
}

void IpcMessageDispatcher::FailPendingRequests(HRESULT hr) {
  StopTransfers();
  pipe_.reset();
  file_ = YY::Base::IO::AsyncFile();
  ++connection_;
  std::map<uint64_t, RequestCompletion> taken;
  taken.swap(pending_);
  queue_.clear();
  ClearSending();
  stalled_ = false;
  loop_.Reset();
  for (auto& [id, completion] : taken) {
    if (!completion)
      continue;
    try {
      completion(hr, IpcItemCursor{});
    } catch (...) {
    }
  }
}

void IpcMessageDispatcher::AddPendingRequest(uint64_t id, RequestCompletion completion) {
  pending_[id] = std::move(completion);
}

}  // namespace Webarbor::Ipc
