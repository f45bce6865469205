// The server end of a pipe between processes of one user
// (platform/ipc/pipe_listener.h): one instance accepts one client.
//
// The first instance of a name creates the name's listening socket, and
// fails while another server listens on it; further instances
// (NextInstance) share that socket, so a server can wait for its next client
// while it serves the last one. ConnectAsync waits for a client of this
// user: its result is 0 when one connected, ERROR_PIPE_CONNECTED (535) when
// one was already waiting when it was called, or the Win32 code of the
// failure. The connection then belongs to the instance until TakeConnection
// hands it over (bound for asynchronous transfers, see async_file.h).
//
// One thread uses an instance; the operation completes as io_async_operation.h
// says. Destroying an instance cancels a pending connect.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/fd/unique_fd.h"
#include "yybase/io/io_async_operation.h"

namespace vq::platform {
class PipeListener;
}

namespace YY::Base::IO {

class PipeConnectOperation;

class AsyncPipe {
 public:
  AsyncPipe();
  ~AsyncPipe();
  AsyncPipe(AsyncPipe&&) noexcept;
  AsyncPipe& operator=(AsyncPipe&&) noexcept;

  // The first instance of `name`; invalid with *win32_error set when the
  // name is served already (ERROR_ACCESS_DENIED) or cannot be made.
  static AsyncPipe Create(std::u16string_view name, uint32_t* win32_error);
  // Another instance sharing this one's listening socket.
  AsyncPipe NextInstance() const;

  bool IsValid() const { return static_cast<bool>(listener_); }

  // Called each time a connect turns a client of another user away (the
  // connect goes on waiting), on whichever thread made the attempt, the
  // waiter thread included: it may only post. Instances made by NextInstance
  // afterwards share it.
  void SetRefusedPeerHandler(std::function<void()> handler);

  Memory::RefPtr<Threading::IoAsyncOperation<long>> ConnectAsync();
  // The connected client, once a connect succeeded; empty before (or when
  // taken already).
  vq::platform::UniqueFd TakeConnection();

 private:
  std::shared_ptr<vq::platform::PipeListener> listener_;
  std::shared_ptr<const std::function<void()>> refused_peer_;
  Memory::RefPtr<PipeConnectOperation> connect_;
};

}  // namespace YY::Base::IO
