#include "yybase/io/async_pipe.h"

#include <cerrno>

#include "platform/fd/nonblocking_io.h"
#include "platform/ipc/pipe_listener.h"
#include "yybase/base/hresult.h"
#include "yybase/io/io_errors.h"

namespace YY::Base::IO {

class PipeConnectOperation final : public Threading::IoAsyncOperation<long> {
 public:
  PipeConnectOperation(std::shared_ptr<vq::platform::PipeListener> listener,
                       std::shared_ptr<const std::function<void()>> refused_peer)
      : listener_(std::move(listener)), refused_peer_(std::move(refused_peer)) {}

  void Start() {
    if (!listener_) {
      CompleteTransfer(ERROR_INVALID_HANDLE);
      return;
    }
    if (StartTransfer(listener_->fd(), POLLIN, Memory::RefPtr<Memory::RefValue>(this)))
      CompleteTransfer(result_);
  }

  vq::platform::UniqueFd TakeConnection() {
    if (GetStatus() != Threading::AsyncStatus::Completed)
      return {};
    return std::move(client_);
  }

 private:
  Progress Attempt(short revents) override {
    if (revents & POLLNVAL) {
      result_ = ERROR_INVALID_HANDLE;
      return Progress::Done;
    }
    int error = 0;
    client_ = listener_->accept(&error);
    // A client of another user was turned away; others may still wait, and
    // the listener stays ready while they do.
    if (error == EPERM && refused_peer_ && *refused_peer_)
      (*refused_peer_)();
    if (error == EAGAIN || error == EPERM)
      return Progress::Again;
    // A client that was waiting before the call is "already connected".
    result_ = error != 0     ? static_cast<long>(Win32ErrorFromErrno(error, false))
              : revents == 0 ? static_cast<long>(ERROR_PIPE_CONNECTED)
                             : 0L;
    return Progress::Done;
  }
  void TransferFinished() override { CompleteTransfer(result_); }

  std::shared_ptr<vq::platform::PipeListener> listener_;
  std::shared_ptr<const std::function<void()>> refused_peer_;
  vq::platform::UniqueFd client_;
  long result_ = ERROR_IO_PENDING;
};

AsyncPipe::AsyncPipe() = default;

AsyncPipe::~AsyncPipe() {
  if (connect_)
    connect_->Cancel();
}

AsyncPipe::AsyncPipe(AsyncPipe&& other) noexcept = default;

AsyncPipe& AsyncPipe::operator=(AsyncPipe&& other) noexcept {
  if (this != &other) {
    if (connect_)
      connect_->Cancel();
    listener_ = std::move(other.listener_);
    refused_peer_ = std::move(other.refused_peer_);
    connect_ = std::move(other.connect_);
  }
  return *this;
}

AsyncPipe AsyncPipe::Create(std::u16string_view name, uint32_t* win32_error) {
  AsyncPipe pipe;
  int error = 0;
  pipe.listener_ = vq::platform::PipeListener::create(name, &error);
  *win32_error = pipe.listener_ ? 0 : error == EADDRINUSE ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(error, false);
  return pipe;
}

AsyncPipe AsyncPipe::NextInstance() const {
  AsyncPipe next;
  next.listener_ = listener_;
  next.refused_peer_ = refused_peer_;
  return next;
}

void AsyncPipe::SetRefusedPeerHandler(std::function<void()> handler) {
  refused_peer_ = std::make_shared<const std::function<void()>>(std::move(handler));
}

Memory::RefPtr<Threading::IoAsyncOperation<long>> AsyncPipe::ConnectAsync() {
  if (connect_)
    connect_->Cancel();
  connect_ = Memory::MakeRefPtr<PipeConnectOperation>(listener_, refused_peer_);
  connect_->Start();
  return Memory::RefPtr<Threading::IoAsyncOperation<long>>(connect_);
}

vq::platform::UniqueFd AsyncPipe::TakeConnection() {
  return connect_ ? connect_->TakeConnection() : vq::platform::UniqueFd();
}

}  // namespace YY::Base::IO
