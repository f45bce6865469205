// The reference-counted component that owns one IPC pipe: it reads messages
// in a loop and hands them to its owner (OnIpcMessage), answers requests,
// matches answers to requests by their 64-bit id, and queues what is posted
// while the pipe is closed. The account service's browser-host manager and
// the browser host's client sessions derive from it.
//
// Thread: everything happens on the thread whose task runner was current at
// StartIpcLoop (the owner re-posts calls from other threads). Transfers
// complete on pool threads and come back to that runner as continuations
// holding only a weak reference, so a completion finding the dispatcher gone
// does nothing. No locks.
//
// Reading: the 4-byte size word first, then exactly the rest of the message
// into a buffer of that size; both are read in as many pieces as the stream
// delivers. A size below 16 or above kIpcMaxMessageSize, or a stream that
// ends inside a message, is ERROR_BAD_FORMAT (11); a stream that ends (or
// fails) before a size word is that failure (ERROR_BROKEN_PIPE when the peer
// closed). Each message is handled after the next read has been posted, so
// messages are handled one at a time, in arrival order.
//
// Writing: one message at a time, in posting order. A message above
// kIpcMaxMessageSize is refused (kIpcMessageTooLarge): the peer would end
// the connection on it. A message that would leave more than
// kMaxUnsentIpcBytes waiting behind the one being written is refused
// (kIpcPeerBusy) and the connection kept: a peer that reads, however slowly,
// only loses what came while it was behind. Only a peer that takes no byte
// for kStalledPeerTimeoutMs while messages are refused is dropped (one that
// reads a large message slowly is kept however long the message takes): what
// waits is freed at once, reading stops, and OnIpcError
// (ERROR_NOT_ENOUGH_QUOTA) follows as a task of the dispatcher's thread,
// never from inside PostIpcMessage. Refusals are logged through a
// LogRateLimit.
//
// Errors: OnIpcError closes the pipe, fails every pending request with
// E_FAIL and then calls the error handler once; errors while closed are
// ignored, so one broken connection gives one call. Completions and the
// error handler never let an exception escape; OnIpcMessage must not throw.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>

#include "pageipc/ipc_message.h"
#include "platform/fd/unique_fd.h"
#include "yybase/io/async_file.h"
#include "yybase/memory/ref_ptr.h"
#include "yybase/threading/task_runner.h"
#include "yybase/threading/timer.h"

namespace Webarbor::Ipc {

// Messages waiting behind the one being written: room for a burst of
// answers and events, not for a peer that never reads (a larger single
// message still goes when nothing waits).
inline constexpr size_t kMaxUnsentIpcBytes = 8u << 20;
// How long a peer may take no byte while messages for it are refused before
// it counts as not reading: far longer than a busy peer needs to come back to
// its reading, so slowness alone never ends a connection.
inline constexpr int64_t kStalledPeerTimeoutMs = 30'000;
// A message refused because the peer was dropped for not reading.
inline constexpr HRESULT kIpcPeerNotReading = static_cast<HRESULT>(0x80070000u | YY::Base::ERROR_NOT_ENOUGH_QUOTA);
// A message refused because too much waits for the peer already (ERROR_BUSY).
inline constexpr HRESULT kIpcPeerBusy = static_cast<HRESULT>(0x800700AAu);
// A message larger than any peer accepts (ERROR_MESSAGE_EXCEEDS_MAX_SIZE).
inline constexpr HRESULT kIpcMessageTooLarge = static_cast<HRESULT>(0x80070F6Eu);

// A received message as its handler sees it: the buffer (copy it to keep
// views into it valid), its name, the cursor on the first argument and the
// request id (0: no answer expected).
struct IpcReceivedMessage {
  IpcMessage buffer;
  std::string_view name;
  IpcItemCursor arguments;
  uint64_t request_id = 0;
};

class IpcMessageDispatcher : public YY::Base::Memory::RefValue {
 public:
  using ErrorHandler = std::function<void(uint32_t error)>;
  // (result, cursor on the first item after the result); an empty cursor
  // when the request failed without an answer.
  using RequestCompletion = std::function<void(HRESULT result, IpcItemCursor cursor)>;
  class IpcLoopContext;

  explicit IpcMessageDispatcher(ErrorHandler error_handler);
  // Stops the transfers and closes the pipe; pending completions are dropped
  // without being called.
  ~IpcMessageDispatcher() override;

  // A read or the connection failed with a Win32 code.
  virtual void OnIpcError(uint32_t error);
  // A received message other than "ReplyIpcMessage". `result` starts as
  // E_NOTIMPL; when the handler leaves it other than 0 and the message asked
  // for an answer, the answer is sent with it. Returns whether it was
  // handled; the base handles nothing.
  virtual bool OnIpcMessage(const IpcReceivedMessage& message, HRESULT& result);

  // Takes the owner's newly opened pipe and prepares it for asynchronous
  // transfers; false (the descriptor closed) when that fails. Then call
  // StartIpcLoop.
  bool SetPipe(vq::platform::UniqueFd pipe);
  bool IsPipeOpen() const { return pipe_.valid(); }
  // Writes what was queued while closed, in posting order, and starts reading.
  void StartIpcLoop();
  // Writes one finished message: S_OK, or the failure of starting its write.
  // While the pipe is closed the message is queued and E_PENDING returned;
  // kIpcMessageTooLarge, kIpcPeerBusy (too much waits already) and
  // kIpcPeerNotReading (the peer was dropped) refuse it.
  HRESULT PostIpcMessage(IpcMessage message);
  // What waits for the peer behind the message being written.
  size_t WaitingBytes() const;
  // The bytes the peer has taken so far, of the message being written too.
  uint64_t TakenBytes() const;
  // Closes the pipe, drops what is queued, and calls every pending
  // completion with (hr, empty cursor).
  void FailPendingRequests(HRESULT hr);
  // For an owner that sends a request with a non-zero id.
  void AddPendingRequest(uint64_t id, RequestCompletion completion);
  // The id of the message being handled.
  uint64_t GetCurrentRequestId() const { return current_request_id_; }
  // The memory the dispatcher holds: unsent and queued messages and the
  // message being received.
  size_t HeldBytes() const;

 private:
  void ReadNext(const YY::Base::Memory::RefPtr<IpcLoopContext>& context);
  bool OnReadDone(const YY::Base::Memory::RefPtr<IpcLoopContext>& context, YY::Base::IO::FileIoAsyncOperation* read);
  void PostNextRead(const YY::Base::Memory::RefPtr<IpcLoopContext>& context);
  void Dispatch(const IpcMessage& message);
  void HandleReply(IpcItemCursor cursor);
  HRESULT WriteQueued();
  void OnWritten(uint64_t connection);
  void StopTransfers();
  void DropStalledPeer();
  void WatchForStall();
  void ClearSending();
  void PopSent();

  vq::platform::UniqueFd pipe_;
  YY::Base::IO::AsyncFile file_;
  uint64_t connection_ = 0;  // counts the pipes opened, so old completions can tell
  uint64_t current_request_id_ = 0;
  YY::Base::Memory::RefPtr<IpcLoopContext> loop_;
  std::deque<IpcMessage> queue_;    // posted while closed
  std::deque<IpcMessage> sending_;  // the first one is being written
  size_t sending_bytes_ = 0;
  bool stalled_ = false;  // the peer was dropped; its error is on its way
  uint64_t taken_ = 0;    // bytes of the writes that have ended
  YY::Base::Memory::RefPtr<YY::Base::Threading::TaskEntry> stall_timer_;
  std::map<uint64_t, RequestCompletion> pending_;
  ErrorHandler error_handler_;
  YY::Base::Memory::WeakPtr<YY::Base::Threading::TaskRunner> runner_;
  YY::Base::Memory::RefPtr<YY::Base::IO::FileIoAsyncOperation> read_op_;
  YY::Base::Memory::RefPtr<YY::Base::IO::FileIoAsyncOperation> write_op_;
};

}  // namespace Webarbor::Ipc
