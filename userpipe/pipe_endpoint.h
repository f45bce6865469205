// The account-service pipe's endpoints (library roro_vov_ozo), shared by
// the main program and the service: `base` owns the endpoint's message-only
// window and the pipe name, `client` (the main program's end) connects,
// reconnects on its timer and sends, `server` (pipe_server.h) is the
// service's end, and `pipe` is one open connection that reads frames
// (pipe_frame.h), reassembles them and writes one frame at a time.
//
// The pipe is a user socket (platform/ipc/user_socket.h) at
// pipe_socket_path(session id + "_vaze_dude_vav_" + name); the connection is
// refused when the server runs as another user. Transfers are overlapped
// (yybase/io/async_file.h): they finish on the library's pool threads, which
// only hand the finished request to the endpoint's mailbox and post
// WM_PIPE_IO_COMPLETE. Everything else - frame parsing, OnMessage,
// OnConnected, OnDisconnected, the reconnect timer - runs on the thread that
// called Create (the UI thread), so the endpoint needs no locks.
//
// One read is outstanding per connection; the next is posted after the
// frames of the last one were delivered. Reads go into the frame reader's
// buffer, which grows with the frame being received and shrinks once it is
// delivered. Writes go out one after the other: a frame waits until the one
// before it is out, so frames never interleave however slowly the peer
// reads; a peer that leaves more than kMaxUnsentBytes unread is dropped
// (its frames freed at once). A connection ends when a transfer fails, the
// peer closes, a bad frame arrives or the peer stops reading; OnDisconnected
// runs once for it while the old pipe is still held. Results are HRESULTs.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fd/unique_fd.h"
#include "platform/window/win_types.h"
#include "userpipe/pipe_frame.h"
#include "yybase/base/hresult.h"

namespace roro_vov_ozo {

using YY::Base::HRESULT;

inline constexpr uint32_t WM_PIPE_IO_COMPLETE = 0x464;  // WM_USER + 100
inline constexpr uintptr_t kReconnectTimerId = 1;
inline constexpr uint32_t kReconnectIntervalMs = 500;
inline constexpr HRESULT kAlreadyExists = YY::Base::HRESULT_FROM_WIN32(YY::Base::ERROR_ALREADY_INITIALIZED);
inline constexpr HRESULT kNotConnected = static_cast<HRESULT>(0x8000FFFF);
inline constexpr HRESULT kBadFrame = static_cast<HRESULT>(0x8007000D);
// Frames waiting for a peer that does not read, beyond the one going out:
// two whole frames, so a burst of answers fits but a peer that never reads
// cannot make the other end hold its answers without end.
inline constexpr size_t kMaxUnsentBytes = 2 * (sizeof(PipeFrameHeader) + kMaxPipePayload);
// The most memory one connection holds, whatever its peer does: the frame
// being received (held only as its bytes arrive, pipe_frame.h), the frame
// going out and the frames waiting behind it. A connection whose peer sends
// nothing, or a header alone, holds kPipeReadChunk.
inline constexpr size_t kMaxConnectionBytes = 2 * (sizeof(PipeFrameHeader) + kMaxPipePayload) + kMaxUnsentBytes;
// A write refused because the peer left too much unread.
inline constexpr HRESULT kPeerNotReading = YY::Base::HRESULT_FROM_WIN32(YY::Base::ERROR_NOT_ENOUGH_QUOTA);

// The pipe name's text the way both ends form it from the endpoint's name.
std::u16string PipeNameOf(std::u16string_view name);

// One finished transfer on its way to the window's thread.
struct PipeIoRequest {
  enum Kind { kConnect = 0, kRead = 1, kWrite = 2 };
  Kind kind = kRead;
  vq::win::Hwnd window;
  uint32_t error = 0;  // Win32 code, 0 on success
  uint32_t bytes = 0;
  uint64_t connection = 0;
  std::vector<char> buffer;  // a write's frame; empty for a read
};

class Mailbox;
class base;

// A fresh connection id: never 0, never given twice in a process.
uint64_t NextConnectionId();

class pipe {
 public:
  pipe(vq::platform::UniqueFd fd, base* owner);
  pipe(vq::platform::UniqueFd fd, base* owner, uint64_t id);
  // Stops the outstanding transfers (none touches the buffers afterwards),
  // then closes the socket.
  ~pipe();
  pipe(const pipe&) = delete;
  pipe& operator=(const pipe&) = delete;

  uint64_t id() const { return id_; }
  bool is_open() const { return open_; }
  void set_open() { open_ = true; }

  HRESULT PostRead();
  // Writes the frame now, or once the writes before it are out. When the
  // frames already waiting and this one pass kMaxUnsentBytes the peer is
  // dropped instead: every waiting frame is freed, the transfers stop, and
  // the connection's end comes to the owner as a failed write
  // (ERROR_NOT_ENOUGH_QUOTA) through the mailbox, never from inside this
  // call. kPeerNotReading then and for every later write.
  HRESULT PostWrite(std::vector<char> frame);
  // The write in flight finished well: the next waiting frame goes out.
  void OnWriteDone();
  // Hands the `bytes` just read to the frame reader; every complete payload
  // goes to the owner's OnMessage. kBadFrame for a frame that cannot be.
  HRESULT ParseFrames(uint32_t bytes);
  // Clears the open flag and tells the owner (OnDisconnected).
  void NotifyClosed();
  // The memory the connection holds: its read buffer and unsent frames; at
  // most kMaxConnectionBytes.
  size_t HeldBytes() const { return reader_.HeldBytes() + unsent_bytes_; }
  // The part of HeldBytes that are frames to the peer not yet out: more than
  // 0 while the peer has not taken everything written to it, or the end of
  // the last write has not reached the window's thread yet.
  size_t UnsentBytes() const { return unsent_bytes_; }
  // The part of UnsentBytes the peer leaves unread: the rest of the frame
  // going out and the frames behind it, while its end has not taken that
  // frame whole. A peer that reads takes an answer as it is written (its
  // socket holds a few hundred of the pipe's answers), so it leaves 0, also
  // while the end of that write is still on its way to the window's thread.
  size_t UnreadBytes() const;
  // Notes at `now` whether the peer took more since the last call; called
  // after every transfer, so a peer that reads slowly is seen reading.
  void WatchUnread(std::chrono::nanoseconds now);
  // How long, at `now`, the peer has left UnreadBytes unread: since the
  // first WatchUnread that found them, or the last that found it had taken
  // more; 0 while it leaves nothing unread.
  std::chrono::nanoseconds UnreadFor(std::chrono::nanoseconds now) const;

 private:
  struct Transfers;

  void DropStalledPeer();
  // Bytes of this connection's frames the peer's end has taken.
  uint64_t TakenBytes() const;

  vq::platform::UniqueFd fd_;
  PipeFrameReader reader_;
  uint32_t read_room_ = 0;  // bytes the outstanding read may fill
  std::deque<std::vector<char>> waiting_writes_;
  size_t unsent_bytes_ = 0;  // the write in flight and the waiting ones
  size_t in_flight_bytes_ = 0;
  uint64_t taken_before_ = 0;  // bytes of the writes that went out whole
  uint64_t taken_seen_ = 0;    // TakenBytes at the last WatchUnread
  std::chrono::nanoseconds unread_since_{0};
  bool writing_ = false;
  bool stalled_ = false;
  bool open_ = false;
  base* owner_;
  uint64_t id_;
  std::shared_ptr<Mailbox> mailbox_;
  std::unique_ptr<Transfers> transfers_;
};

class base {
 public:
  base();
  virtual ~base();
  base(const base&) = delete;
  base& operator=(const base&) = delete;

  // E_INVALIDARG for an empty name, kAlreadyExists while the window lives,
  // or the failure to make the window.
  HRESULT Create(std::u16string_view name);
  void Destroy();

  // Deletes the request.
  virtual HRESULT OnIoComplete(PipeIoRequest* request);
  virtual HRESULT OnTimer(uintptr_t id);
  virtual HRESULT OnMessage(uint64_t connection, const std::string& payload);
  virtual HRESULT OnConnected(uint64_t connection);
  virtual HRESULT OnDisconnected(uint64_t connection);

  vq::win::Hwnd window() const { return window_; }
  // The pipe's name (PipeNameOf) and its socket path; empty before Create.
  const std::u16string& pipe_name() const { return pipe_name_; }
  const std::string& path() const { return path_; }
  const std::shared_ptr<Mailbox>& mailbox() const { return mailbox_; }

 private:
  vq::win::Hwnd window_;
  std::u16string pipe_name_;
  std::string path_;
  std::shared_ptr<Mailbox> mailbox_;
};

class client : public base {
 public:
  // kAlreadyExists while a pipe is held; the Win32 failure of the connect
  // (ERROR_FILE_NOT_FOUND: nobody serves the name; ERROR_PIPE_BUSY: a
  // socket nobody listens on or a full backlog; ERROR_ACCESS_DENIED: a
  // server of another user).
  HRESULT Connect();
  // One frame of `text`; kNotConnected without an open pipe, E_INVALIDARG
  // for a text longer than a frame may carry.
  HRESULT Send(std::string_view text);

  HRESULT OnIoComplete(PipeIoRequest* request) override;
  HRESULT OnTimer(uintptr_t id) override;

  bool IsConnected() const { return pipe_ && pipe_->is_open(); }
  // The memory the connection holds (pipe::HeldBytes); 0 without one.
  size_t HeldBytes() const { return pipe_ ? pipe_->HeldBytes() : 0; }
  ~client() override;

 private:
  void DropPipe();

  std::shared_ptr<pipe> pipe_;
};

}  // namespace roro_vov_ozo
