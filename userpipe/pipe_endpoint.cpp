#include "userpipe/pipe_endpoint.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <utility>

#include "common/log_rate_limit.h"
#include "common/log_writer.h"
#include "platform/fd/nonblocking_io.h"
#include "platform/ipc/pipe_listener.h"
#include "platform/ipc/user_socket.h"
#include "platform/process/session_id.h"
#include "platform/text/wformat.h"
#include "platform/window/errors.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_timer.h"
#include "userpipe/pipe_mailbox.h"
#include "yybase/io/async_file.h"
#include "yybase/threading/task.h"

namespace roro_vov_ozo {

namespace win = vq::win;
using YY::Base::HRESULT_FROM_WIN32;

namespace {

constexpr char16_t kWindowClass[] = u"roro_vov_ozo_message_window";
// A listening server takes a connection at once; only a full backlog waits.
constexpr std::chrono::milliseconds kConnectWait{200};

std::atomic<uint64_t> g_last_connection{0};

win::LResult WindowProc(win::Hwnd hwnd, uint32_t message, win::WParam wparam, win::LParam lparam);

}  // namespace

uint64_t NextConnectionId() { return ++g_last_connection; }

std::u16string PipeNameOf(std::u16string_view name) {
  return vq::text::wformat(u"%u_vaze_dude_vav_%s", vq::platform::current_session_id(), std::u16string(name));
}

// ---- pipe ----

namespace {
using YY::Base::IO::FileIoAsyncOperation;
}  // namespace

// The transfers started on this pipe that may not have finished. Only the
// window's thread touches the list; each operation is canceled directly
// (a token's cancel would run later on a pool thread, after the socket and
// the buffers are gone).
struct pipe::Transfers {
  std::vector<YY::Base::Memory::RefPtr<FileIoAsyncOperation>> started;
  // The write going out, whose progress tells what the peer has taken.
  YY::Base::Memory::RefPtr<FileIoAsyncOperation> write;

  void Add(YY::Base::Memory::RefPtr<FileIoAsyncOperation> op) {
    std::erase_if(started, [](const auto& o) { return o->GetStatus() != YY::Base::Threading::AsyncStatus::Started; });
    started.push_back(std::move(op));
  }
  void CancelAll() {
    for (const auto& op : started)
      op->Cancel();  // no attempt touches the socket or a buffer afterwards
    started.clear();
    write.Reset();
  }
};

namespace {

// Hands the request to the mailbox once the transfer has finished, on
// whichever thread finishes it. A canceled transfer drops its request.
HRESULT Track(const YY::Base::Memory::RefPtr<FileIoAsyncOperation>& op, std::unique_ptr<PipeIoRequest> request,
              const std::shared_ptr<Mailbox>& mailbox) {
  auto finish = [mailbox](FileIoAsyncOperation* done, std::unique_ptr<PipeIoRequest> request) {
    request->bytes = done->GetBytesTransferred();
    // A read hands on what arrived; a write counts only when all of it left.
    request->error = request->kind == PipeIoRequest::kRead && request->bytes != 0 ? 0 : done->GetWin32Result();
    mailbox->Deliver(std::move(request));
  };
  switch (op->GetStatus()) {
    case YY::Base::Threading::AsyncStatus::Completed: finish(op.Get(), std::move(request)); return YY::Base::S_OK;
    case YY::Base::Threading::AsyncStatus::Started: break;
    default: return YY::Base::kCanceled;
  }
  FileIoAsyncOperation* raw = op.Get();
  auto held = std::make_shared<std::unique_ptr<PipeIoRequest>>(std::move(request));
  YY::Base::Threading::Task<unsigned int>(op).Then(
      [raw, held, finish](unsigned int) mutable { finish(raw, std::move(*held)); });
  return YY::Base::S_OK;
}

}  // namespace

pipe::pipe(vq::platform::UniqueFd fd, base* owner) : pipe(std::move(fd), owner, NextConnectionId()) {}

pipe::pipe(vq::platform::UniqueFd fd, base* owner, uint64_t id)
    : fd_(std::move(fd)),
      owner_(owner),
      id_(id),
      mailbox_(owner->mailbox()),
      transfers_(std::make_unique<Transfers>()) {}

pipe::~pipe() { transfers_->CancelAll(); }

HRESULT pipe::PostRead() {
  auto request = std::make_unique<PipeIoRequest>();
  request->kind = PipeIoRequest::kRead;
  request->window = owner_->window();
  request->connection = id_;
  const std::span<char> room = reader_.ReadRoom();
  read_room_ = static_cast<uint32_t>(room.size());
  YY::Base::IO::AsyncFile file(fd_.get());
  auto op = YY::Base::IO::AsyncRead(file, 0, room.data(), read_room_);
  transfers_->Add(op);
  return Track(op, std::move(request), mailbox_);
}

HRESULT pipe::PostWrite(std::vector<char> frame) {
  if (stalled_)
    return kPeerNotReading;
  if (writing_) {
    if (unsent_bytes_ - in_flight_bytes_ + frame.size() > kMaxUnsentBytes) {
      DropStalledPeer();
      return kPeerNotReading;
    }
    unsent_bytes_ += frame.size();
    waiting_writes_.push_back(std::move(frame));
    return YY::Base::S_OK;
  }
  writing_ = true;
  in_flight_bytes_ = frame.size();
  unsent_bytes_ += frame.size();
  auto request = std::make_unique<PipeIoRequest>();
  request->kind = PipeIoRequest::kWrite;
  request->window = owner_->window();
  request->connection = id_;
  request->buffer = std::move(frame);
  YY::Base::IO::AsyncFile file(fd_.get());
  // The request owns the frame and lives until the transfer has finished or
  // been canceled, so the bytes stay valid for every attempt.
  auto op = YY::Base::IO::AsyncWrite(file, 0, request->buffer.data(), static_cast<uint32_t>(request->buffer.size()));
  transfers_->Add(op);
  transfers_->write = op;
  const HRESULT started = Track(op, std::move(request), mailbox_);
  if (started != YY::Base::S_OK) {
    transfers_->write.Reset();
    writing_ = false;
    unsent_bytes_ -= in_flight_bytes_;
    in_flight_bytes_ = 0;
  }
  return started;
}

void pipe::DropStalledPeer() {
  // A peer can connect and stop reading again and again.
  static LogRateLimit dropped_log(u"dropped peers that do not read");
  if (dropped_log.Allow())
    VQ_LOG(kLogError, u"connection %I64u is dropped: its peer does not read (%zu bytes waiting)", id_, unsent_bytes_);
  stalled_ = true;
  transfers_->CancelAll();  // the frame in flight goes with its request
  waiting_writes_.clear();
  waiting_writes_.shrink_to_fit();
  unsent_bytes_ = in_flight_bytes_ = 0;
  writing_ = false;
  auto request = std::make_unique<PipeIoRequest>();
  request->kind = PipeIoRequest::kWrite;
  request->window = owner_->window();
  request->connection = id_;
  request->error = YY::Base::ERROR_NOT_ENOUGH_QUOTA;
  mailbox_->Deliver(std::move(request));
}

void pipe::OnWriteDone() {
  taken_before_ += in_flight_bytes_;
  transfers_->write.Reset();
  writing_ = false;
  unsent_bytes_ -= in_flight_bytes_;
  in_flight_bytes_ = 0;
  if (waiting_writes_.empty())
    return;
  std::vector<char> next = std::move(waiting_writes_.front());
  waiting_writes_.pop_front();
  unsent_bytes_ -= next.size();
  PostWrite(std::move(next));
}

uint64_t pipe::TakenBytes() const {
  return taken_before_ + (transfers_->write ? transfers_->write->GetBytesTransferred() : 0);
}

size_t pipe::UnreadBytes() const {
  // Read on the window's thread while the waiter thread moves the bytes: at
  // worst this answers for a moment ago.
  const size_t taken = transfers_->write ? transfers_->write->GetBytesTransferred() : in_flight_bytes_;
  // Frames behind one the peer took whole wait for this end's loop, not for
  // the peer.
  return taken < in_flight_bytes_ ? unsent_bytes_ - taken : 0;
}

void pipe::WatchUnread(std::chrono::nanoseconds now) {
  const uint64_t taken = TakenBytes();
  if (UnreadBytes() == 0 || taken != taken_seen_) {
    unread_since_ = now;
    taken_seen_ = taken;
  }
}

std::chrono::nanoseconds pipe::UnreadFor(std::chrono::nanoseconds now) const {
  if (UnreadBytes() == 0 || now < unread_since_)
    return std::chrono::nanoseconds{0};
  return now - unread_since_;
}

HRESULT pipe::ParseFrames(uint32_t bytes) {
  if (bytes == 0)
    return YY::Base::E_INVALIDARG;
  const auto status = reader_.Commit(std::min(bytes, read_room_),
                                     [this](const std::string& payload) { owner_->OnMessage(id_, payload); });
  return status == PipeFrameReader::Status::ok ? YY::Base::S_OK : kBadFrame;
}

void pipe::NotifyClosed() {
  open_ = false;
  owner_->OnDisconnected(id_);
}

// ---- base ----

base::base() : mailbox_(std::make_shared<Mailbox>()) {}

base::~base() { Destroy(); }

HRESULT base::Create(std::u16string_view name) {
  if (name.empty())
    return YY::Base::E_INVALIDARG;
  if (window_ && win::is_window(window_))
    return kAlreadyExists;
  const std::u16string pipe_name = PipeNameOf(name);
  const std::string path = vq::platform::pipe_socket_path(pipe_name);
  if (path.empty())
    return HRESULT_FROM_WIN32(YY::Base::ERROR_INVALID_PARAMETER);
  static std::once_flag registered;
  std::call_once(registered, [] { win::register_class(win::WndClass{0, &WindowProc, {}, kWindowClass}); });
  const win::Hwnd window = win::create_window_ex(0, kWindowClass, u"", 0, 0, 0, 0, 0, win::HWND_MESSAGE, 0, nullptr);
  if (!window) {
    const uint32_t error = win::get_last_error();
    return error ? HRESULT_FROM_WIN32(error) : YY::Base::E_FAIL;
  }
  win::set_window_long_ptr(window, win::GWL_USERDATA, reinterpret_cast<intptr_t>(this));
  window_ = window;
  pipe_name_ = pipe_name;
  path_ = path;
  return YY::Base::S_OK;
}

void base::Destroy() {
  if (!window_)
    return;
  if (win::is_window(window_)) {
    win::set_window_long_ptr(window_, win::GWL_USERDATA, 0);
    win::destroy_window(window_);
  }
  window_ = win::Hwnd{};
  mailbox_->Clear();
}

HRESULT base::OnIoComplete(PipeIoRequest* request) {
  delete request;
  return YY::Base::E_NOTIMPL;
}
HRESULT base::OnTimer(uintptr_t) { return YY::Base::E_NOTIMPL; }
HRESULT base::OnMessage(uint64_t, const std::string&) { return 0; }
HRESULT base::OnConnected(uint64_t) { return 0; }
HRESULT base::OnDisconnected(uint64_t) { return 0; }

namespace {

win::LResult WindowProc(win::Hwnd hwnd, uint32_t message, win::WParam wparam, win::LParam lparam) {
  auto* endpoint = reinterpret_cast<base*>(win::get_window_long_ptr(hwnd, win::GWL_USERDATA));
  if (endpoint && message == WM_PIPE_IO_COMPLETE) {
    std::unique_ptr<PipeIoRequest> request = endpoint->mailbox()->Take(reinterpret_cast<PipeIoRequest*>(lparam));
    return endpoint->OnIoComplete(request.release());
  }
  if (endpoint && message == win::WM_TIMER)
    return endpoint->OnTimer(wparam);
  return win::def_window_proc(hwnd, message, wparam, lparam);
}

HRESULT ConnectError(vq::platform::ConnectStatus status) {
  switch (status) {
    case vq::platform::ConnectStatus::absent: return HRESULT_FROM_WIN32(YY::Base::ERROR_FILE_NOT_FOUND);
    case vq::platform::ConnectStatus::refused: return HRESULT_FROM_WIN32(YY::Base::ERROR_PIPE_BUSY);
    case vq::platform::ConnectStatus::other_user: return HRESULT_FROM_WIN32(YY::Base::ERROR_ACCESS_DENIED);
    default: return HRESULT_FROM_WIN32(YY::Base::ERROR_GEN_FAILURE);
  }
}

}  // namespace

// ---- client ----

client::~client() { pipe_.reset(); }

HRESULT client::Connect() {
  if (pipe_)
    return kAlreadyExists;
  if (path().empty())
    return HRESULT_FROM_WIN32(YY::Base::ERROR_INVALID_HANDLE);
  vq::platform::Connection connection =
      vq::platform::connect_user_socket(path(), vq::platform::deadline_after(kConnectWait));
  if (connection.status != vq::platform::ConnectStatus::connected)
    return ConnectError(connection.status);
  if (!vq::platform::set_nonblocking(connection.fd.get()))
    return HRESULT_FROM_WIN32(YY::Base::ERROR_INVALID_HANDLE);
  pipe_ = std::make_shared<pipe>(std::move(connection.fd), this);
  pipe_->set_open();
  const std::shared_ptr<pipe> current = pipe_;
  OnConnected(current->id());
  if (pipe_ == current)
    current->PostRead();
  return YY::Base::S_OK;
}

HRESULT client::Send(std::string_view text) {
  if (!pipe_ || !pipe_->is_open())
    return kNotConnected;
  if (text.size() > kMaxPipePayload)
    return YY::Base::E_INVALIDARG;
  return pipe_->PostWrite(BuildPipeFrame(text));
}

void client::DropPipe() { pipe_.reset(); }

HRESULT client::OnIoComplete(PipeIoRequest* request) {
  if (!request)
    return YY::Base::E_INVALIDARG;
  const std::unique_ptr<PipeIoRequest> owned(request);
  // A transfer of a connection that has gone since speaks for nothing now.
  const bool current = pipe_ && pipe_->id() == owned->connection;
  if (owned->error != 0) {
    if (current) {
      if (pipe_->is_open())
        pipe_->NotifyClosed();
      DropPipe();
    }
    return HRESULT_FROM_WIN32(owned->error);
  }
  if (!current)
    return kNotConnected;
  if (owned->kind == PipeIoRequest::kWrite) {
    pipe_->OnWriteDone();
    return YY::Base::S_OK;
  }
  const std::shared_ptr<pipe> reading = pipe_;
  if (reading->ParseFrames(owned->bytes) == kBadFrame) {
    if (reading->is_open())
      reading->NotifyClosed();
    if (pipe_ == reading)
      DropPipe();
    return YY::Base::S_OK;
  }
  if (pipe_ == reading && reading->is_open())
    reading->PostRead();
  return YY::Base::S_OK;
}

HRESULT client::OnTimer(uintptr_t id) {
  if (id != kReconnectTimerId)
    return YY::Base::S_OK;
  win::kill_timer(window(), kReconnectTimerId);
  if (window() && win::is_window(window()) && Connect() != YY::Base::S_OK)
    win::set_timer(window(), kReconnectTimerId, kReconnectIntervalMs, nullptr);
  return YY::Base::S_OK;
}

}  // namespace roro_vov_ozo
