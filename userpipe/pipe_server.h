// The account service's end of the pipe: any number of clients, one
// instance each, every frame they send handed to on_message, and framed
// texts written to one client or to all.
//
// Instances are YY::Base pipe instances (yybase/io/async_pipe.h) of the
// name that Create was given: the first creates the name's listener and
// fails while another server holds the name; the others share it. One
// instance always waits for the next client: a successful connect starts the
// next one at once, and a failed connect or a failed start tries again on
// the window's timer (kRelistenTimerId, every kRelistenIntervalMs) until an
// instance waits again. A client of another user never gets through
// (AsyncPipe turns it away and keeps waiting).
//
// Connects, reads and writes finish on YY::Base's threads, which only hand
// them to the endpoint's mailbox (pipe_endpoint.h); every callback, map and
// write runs on the thread that called Create. A client is closed - removed,
// then onClientDisconnected once - when a transfer fails (the end of its
// stream included), it sends a bad frame, it leaves more answers unread
// than the pipe keeps (pipe_endpoint.h) or it is the greediest while the
// clients together hold too much (below). At most kMaxPipeClients are
// connected at once; a client beyond them is logged (LogRateLimit) and its
// connection closed at once, without a callback, and listening goes on. Client ids are
// connection ids (never 0, never reused). Results are HRESULTs.
//
// Besides each connection's own bound, what all of them hold together (the
// frames being received and the frames waiting to go out, HeldBytes) is
// kept under one bound, kMaxHeldBytes unless the constructor is given
// another. Past it, clients are closed one after the other, the greediest
// first (GreediestPeer), until the total is under the bound again; each
// closing is logged (LogRateLimit) and runs onClientDisconnected like any
// other. The check runs at the end of every transfer's event, never inside
// one (a client must not go while the user server handles its message); a
// Send or Broadcast outside such an event has it run soon after on the
// window's timer (kHeldBytesTimerId). So between events the clients hold at
// most the bound; inside one, the bound and what that event adds.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/log_rate_limit.h"
#include "userpipe/pipe_endpoint.h"
#include "yybase/io/async_pipe.h"

namespace roro_vov_ozo {

inline constexpr uintptr_t kRelistenTimerId = 1;
inline constexpr uint32_t kRelistenIntervalMs = 100;
inline constexpr uintptr_t kHeldBytesTimerId = 2;
// The pipe's limit of instances: each connection holds a descriptor and its
// buffers, so a flood of idle connections must end somewhere.
inline constexpr size_t kMaxPipeClients = 255;
// What all connections together may hold, about 32 MiB. The pipe's messages
// are JSON texts of a few hundred bytes, so real clients hold a read chunk
// each (every instance at once: about 16 MiB, never a reason to close one);
// the rest is room for one peer at its own limit, far more than any real
// exchange needs. Without it, peers that send large frames and never read
// could make the service hold every connection's limit at once (about
// 4 GiB). It is kept well below what the service may use because handling a
// large frame also costs a few copies of its text for a moment, and the
// allocator does not give every freed buffer back.
inline constexpr size_t kMaxHeldBytes = kMaxPipeClients * kPipeReadChunk + kMaxConnectionBytes;

class server : public base {
 public:
  // `max_held_bytes`: the bound on what all connections hold together.
  explicit server(size_t max_held_bytes = kMaxHeldBytes);
  ~server() override;

  // One more waiting instance. With `first_instance` the name's listener is
  // made (ERROR_ACCESS_DENIED as HRESULT while another server holds the
  // name); without it the instance shares the listener made before
  // (E_UNEXPECTED when there is none). E_UNEXPECTED before Create.
  HRESULT Listen(bool first_instance);
  // One frame of `text` to one connected client: E_INVALIDARG for an empty
  // text, id 0 or a text longer than a frame carries; E_UNEXPECTED for a
  // client that is not connected.
  HRESULT Send(uint64_t client, std::string_view text);
  // One frame of `text` to every connected client; E_INVALIDARG for an empty
  // or too long text. Failures of single clients are not reported.
  HRESULT Broadcast(std::string_view text);
  // Destroys the window: nothing is delivered afterwards. Connections stay
  // open until the object goes. E_UNEXPECTED without a window.
  HRESULT Stop();

  bool IsConnected(uint64_t client) const;
  std::vector<uint64_t> ConnectedClients() const;
  size_t WaitingInstances() const { return pending_.size(); }
  // The memory the connected clients hold (pipe::HeldBytes summed): between
  // events at most the bound the server was made with.
  size_t HeldBytes() const;

  HRESULT OnIoComplete(PipeIoRequest* request) override;
  HRESULT OnTimer(uintptr_t id) override;
  HRESULT OnMessage(uint64_t connection, const std::string& payload) final;
  HRESULT OnConnected(uint64_t connection) final;
  HRESULT OnDisconnected(uint64_t connection) final;

  // What a server does with its clients; the base does nothing.
  virtual HRESULT on_message(uint64_t client, const std::string& text);
  virtual HRESULT onClientConnected(uint64_t client);
  virtual HRESULT onClientDisconnected(uint64_t client);

 private:
  struct Instance;

  using Clients = std::map<uint64_t, std::shared_ptr<pipe>>;

  HRESULT HandleIo(std::unique_ptr<PipeIoRequest> request);
  HRESULT StartInstance(YY::Base::IO::AsyncPipe instance);
  HRESULT OnConnectComplete(const PipeIoRequest& request);
  void CloseClient(uint64_t id);
  // Closes the greediest clients until the others hold at most the bound.
  void KeepHeldBytesBound();
  // KeepHeldBytesBound on the timer, when the clients hold too much now.
  void KeepHeldBytesBoundLater();
  // The client to close first at `now` while the clients hold too much;
  // end() for none.
  Clients::const_iterator GreediestPeer(std::chrono::nanoseconds now) const;
  // Listen(false), or the relisten timer when that fails.
  void KeepListening();

  YY::Base::IO::AsyncPipe listener_;  // never connects; the instances share its listener
  std::map<uint64_t, std::unique_ptr<Instance>> pending_;
  Clients connected_;
  const size_t max_held_bytes_;
  bool held_check_armed_ = false;  // kHeldBytesTimerId is set
  // A peer can connect without end, and be closed for what it holds as often.
  LogRateLimit refused_log_{u"refused pipe clients"};
  LogRateLimit held_bytes_log_{u"pipe clients closed for the memory the clients hold"};
};

}  // namespace roro_vov_ozo
