#include "userpipe/pipe_server.h"

#include <chrono>
#include <tuple>
#include <utility>

#include "common/log_writer.h"
#include "platform/clock/clock.h"
#include "platform/fd/nonblocking_io.h"
#include "platform/window/window.h"
#include "platform/window/window_timer.h"
#include "userpipe/pipe_frame.h"
#include "userpipe/pipe_mailbox.h"
#include "yybase/threading/task.h"

namespace roro_vov_ozo {

namespace win = vq::win;
using YY::Base::E_INVALIDARG;
using YY::Base::E_UNEXPECTED;
using YY::Base::HRESULT_FROM_WIN32;
using YY::Base::S_OK;

// A waiting instance and its connect operation.
struct server::Instance {
  YY::Base::IO::AsyncPipe pipe;
};

namespace {

// The connect's outcome as a request: 0 for a client that connected now or
// was waiting already, else the failure.
std::unique_ptr<PipeIoRequest> ConnectRequest(uint64_t id, win::Hwnd window, long result) {
  auto request = std::make_unique<PipeIoRequest>();
  request->kind = PipeIoRequest::kConnect;
  request->window = window;
  request->connection = id;
  request->error =
      result == 0 || result == static_cast<long>(YY::Base::ERROR_PIPE_CONNECTED) ? 0 : static_cast<uint32_t>(result);
  return request;
}

uint64_t UnreadMs(const pipe& client, std::chrono::nanoseconds now) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(client.UnreadFor(now)).count());
}

}  // namespace

server::server(size_t max_held_bytes) : max_held_bytes_(max_held_bytes) {}

server::~server() {
  // Waiting connects and open transfers stop before the window goes.
  pending_.clear();
  connected_.clear();
}

HRESULT server::Listen(bool first_instance) {
  if (!window() || !win::is_window(window()))
    return E_UNEXPECTED;
  if (first_instance) {
    uint32_t error = 0;
    YY::Base::IO::AsyncPipe created = YY::Base::IO::AsyncPipe::Create(pipe_name(), &error);
    if (!created.IsValid())
      return HRESULT_FROM_WIN32(error != 0 ? error : YY::Base::ERROR_GEN_FAILURE);
    listener_ = std::move(created);
  }
  if (!listener_.IsValid())
    return E_UNEXPECTED;
  return StartInstance(listener_.NextInstance());
}

HRESULT server::StartInstance(YY::Base::IO::AsyncPipe instance) {
  const uint64_t id = NextConnectionId();
  auto waiting = std::make_unique<Instance>();
  waiting->pipe = std::move(instance);
  auto op = waiting->pipe.ConnectAsync();
  switch (op->GetStatus()) {
    case YY::Base::Threading::AsyncStatus::Completed:
      // A client was waiting: its connect arrives as a message like any other.
      mailbox()->Deliver(ConnectRequest(id, window(), op->GetResults()));
      break;
    case YY::Base::Threading::AsyncStatus::Started: {
      const std::shared_ptr<Mailbox> box = mailbox();
      const win::Hwnd target = window();
      YY::Base::Threading::Task<long>(op).Then(
          [box, target, id](long result) { box->Deliver(ConnectRequest(id, target, result)); });
      break;
    }
    default: return YY::Base::kCanceled;
  }
  pending_.emplace(id, std::move(waiting));
  return S_OK;
}

HRESULT server::Send(uint64_t client, std::string_view text) {
  if (text.empty() || client == 0 || text.size() > kMaxPipePayload)
    return E_INVALIDARG;
  const auto it = connected_.find(client);
  if (it == connected_.end() || !it->second || !it->second->is_open())
    return E_UNEXPECTED;
  const HRESULT result = it->second->PostWrite(BuildPipeFrame(text));
  KeepHeldBytesBoundLater();
  return result;
}

HRESULT server::Broadcast(std::string_view text) {
  if (text.empty() || text.size() > kMaxPipePayload)
    return E_INVALIDARG;
  for (const auto& [id, client] : connected_) {
    if (client && client->is_open())
      client->PostWrite(BuildPipeFrame(text));
  }
  KeepHeldBytesBoundLater();
  return S_OK;
}

HRESULT server::Stop() {
  if (!window() || !win::is_window(window()))
    return E_UNEXPECTED;
  Destroy();
  held_check_armed_ = false;  // its timer went with the window
  return S_OK;
}

bool server::IsConnected(uint64_t client) const {
  const auto it = connected_.find(client);
  return it != connected_.end() && it->second && it->second->is_open();
}

std::vector<uint64_t> server::ConnectedClients() const {
  std::vector<uint64_t> ids;
  for (const auto& [id, client] : connected_) {
    if (client && client->is_open())
      ids.push_back(id);
  }
  return ids;
}

size_t server::HeldBytes() const {
  size_t held = 0;
  for (const auto& [id, client] : connected_)
    held += client ? client->HeldBytes() : 0;
  return held;
}

HRESULT server::OnIoComplete(PipeIoRequest* request) {
  if (!request)
    return E_INVALIDARG;
  const HRESULT result = HandleIo(std::unique_ptr<PipeIoRequest>(request));
  // After the event, not inside it: closing a client runs
  // onClientDisconnected, which must not come while the user server is
  // still handling that client's message or walking its clients.
  KeepHeldBytesBound();
  return result;
}

HRESULT server::HandleIo(std::unique_ptr<PipeIoRequest> owned) {
  const uint64_t id = owned->connection;
  if (owned->kind == PipeIoRequest::kConnect)
    return OnConnectComplete(*owned);
  const auto it = connected_.find(id);
  if (owned->error != 0) {
    if (it != connected_.end())
      CloseClient(id);
    return HRESULT_FROM_WIN32(owned->error);
  }
  if (it == connected_.end())
    return S_OK;
  const std::shared_ptr<pipe> client = it->second;
  if (owned->kind == PipeIoRequest::kWrite) {
    client->OnWriteDone();
    return S_OK;
  }
  if (client->ParseFrames(owned->bytes) == kBadFrame) {
    CloseClient(id);
    return S_OK;
  }
  // on_message may have closed the client or stopped the server meanwhile.
  if (IsConnected(id) && window())
    client->PostRead();
  return S_OK;
}

HRESULT server::OnConnectComplete(const PipeIoRequest& request) {
  const auto it = pending_.find(request.connection);
  if (it == pending_.end())
    return E_UNEXPECTED;
  vq::platform::UniqueFd fd = request.error == 0 ? it->second->pipe.TakeConnection() : vq::platform::UniqueFd();
  pending_.erase(it);
  if (!fd.valid() || !vq::platform::set_nonblocking(fd.get())) {
    // Paced by the timer: a listener that keeps failing (no descriptors
    // left) must not spin the loop.
    if (pending_.empty() && window())
      win::set_timer(window(), kRelistenTimerId, kRelistenIntervalMs, nullptr);
    return HRESULT_FROM_WIN32(request.error != 0 ? request.error : YY::Base::ERROR_INVALID_HANDLE);
  }
  if (connected_.size() >= kMaxPipeClients) {
    if (refused_log_.Allow())
      VQ_LOG(kLogError, u"a client is refused: %zu clients are connected already", connected_.size());
    fd.reset();
    KeepListening();
    return HRESULT_FROM_WIN32(YY::Base::ERROR_PIPE_BUSY);
  }
  auto client = std::make_shared<pipe>(std::move(fd), this, request.connection);
  client->set_open();
  connected_.emplace(request.connection, client);
  OnConnected(request.connection);
  if (IsConnected(request.connection) && window())
    client->PostRead();
  KeepListening();
  return S_OK;
}

void server::CloseClient(uint64_t id) {
  const auto it = connected_.find(id);
  if (it == connected_.end())
    return;
  // Held until the callback has run; released afterwards.
  const std::shared_ptr<pipe> closing = std::move(it->second);
  connected_.erase(it);
  if (closing && closing->is_open())
    closing->NotifyClosed();
}

void server::KeepHeldBytesBound() {
  // Every time, not only past the bound: a peer's unread time counts from
  // the first look that found it had stopped taking what it was sent.
  const std::chrono::nanoseconds now = vq::platform::current_clock().now();
  for (const auto& [id, client] : connected_) {
    if (client)
      client->WatchUnread(now);
  }
  for (size_t held = HeldBytes(); held > max_held_bytes_; held = HeldBytes()) {
    const auto victim = GreediestPeer(now);
    if (victim == connected_.end())
      return;
    const uint64_t id = victim->first;
    if (held_bytes_log_.Allow())
      VQ_LOG(kLogError,
             u"connection %I64u is dropped: the clients hold %zu bytes, more than %zu; it holds %zu, of them %zu "
             u"bytes it has left unread for %I64u ms",
             id, held, max_held_bytes_, victim->second->HeldBytes(), victim->second->UnreadBytes(),
             UnreadMs(*victim->second, now));
    // Its frames go with the pipe, now or, for a write still in flight,
    // once the canceled transfer hands its request back.
    CloseClient(id);
  }
}

void server::KeepHeldBytesBoundLater() {
  if (held_check_armed_ || !window() || HeldBytes() <= max_held_bytes_)
    return;
  held_check_armed_ = win::set_timer(window(), kHeldBytesTimerId, 0, nullptr) != 0;
}

server::Clients::const_iterator server::GreediestPeer(std::chrono::nanoseconds now) const {
  // A peer whose end has not taken the frame going out does not read, or not
  // as fast as it makes the server write. Those go first, the one that has
  // left the most unread for the longest first (bytes times milliseconds),
  // then the one holding the most. A peer that takes its answers leaves
  // nothing unread, also while the end of its last write is on its way to
  // this thread: it goes only once no peer leaving frames unread is left, the
  // one holding the most first (its read buffer counts too). So a client that
  // sends a large frame but reads is the last to pay for one that never
  // reads, and one that sends queries of a few hundred bytes holds a chunk,
  // which the bound has room for on every instance: it never goes.
  const auto rank = [now](const pipe& client) {
    const uint64_t unread = client.UnreadBytes();
    // A few MiB times the milliseconds of a run: far inside 64 bits.
    return std::tuple(unread != 0, unread * UnreadMs(client, now), client.HeldBytes());
  };
  // Each rank read once: the waiter thread moves the bytes meanwhile.
  auto greediest = connected_.end();
  std::tuple<bool, uint64_t, size_t> greediest_rank;
  for (auto it = connected_.begin(); it != connected_.end(); ++it) {
    if (!it->second)
      continue;
    const auto it_rank = rank(*it->second);
    if (greediest == connected_.end() || it_rank > greediest_rank) {
      greediest = it;
      greediest_rank = it_rank;
    }
  }
  return greediest;
}

void server::KeepListening() {
  if (!window() || !win::is_window(window()) || !pending_.empty())
    return;
  if (Listen(false) != S_OK)
    win::set_timer(window(), kRelistenTimerId, kRelistenIntervalMs, nullptr);
}

HRESULT server::OnTimer(uintptr_t id) {
  if (id == kRelistenTimerId) {
    win::kill_timer(window(), kRelistenTimerId);
    KeepListening();
  } else if (id == kHeldBytesTimerId) {
    win::kill_timer(window(), kHeldBytesTimerId);
    held_check_armed_ = false;
    KeepHeldBytesBound();
  }
  return S_OK;
}

HRESULT server::OnMessage(uint64_t connection, const std::string& payload) { return on_message(connection, payload); }
HRESULT server::OnConnected(uint64_t connection) { return onClientConnected(connection); }
HRESULT server::OnDisconnected(uint64_t connection) { return onClientDisconnected(connection); }

HRESULT server::on_message(uint64_t, const std::string&) { return S_OK; }
HRESULT server::onClientConnected(uint64_t) { return S_OK; }
HRESULT server::onClientDisconnected(uint64_t) { return S_OK; }

}  // namespace roro_vov_ozo
