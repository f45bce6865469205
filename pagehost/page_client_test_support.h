// Tests only: a raw page client of PageHost64's page server, over the user
// socket of a shared name, speaking the IPC message format directly and
// blocking with deadlines (no runner needed).
//
// Every wait has a limit; a message that does not come in time, or a
// connection that does not close, is reported as such (nullopt, false).
#pragma once

#include <poll.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pageipc/ipc_message.h"
#include "platform/fd/unique_fd.h"
#include "platform/ipc/pipe_listener.h"
#include "platform/ipc/user_socket.h"

namespace pagehost::testing {

using Webarbor::Ipc::IpcMessage;

inline constexpr auto kClientWait = std::chrono::seconds(10);

class RawPageClient {
 public:
  // Connects once something listens on the name, trying for at most `wait`.
  bool Connect(std::u16string_view shared_name, std::chrono::milliseconds wait = kClientWait) {
    const std::string path = vq::platform::pipe_socket_path(shared_name);
    const auto give_up = std::chrono::steady_clock::now() + wait;
    for (;;) {
      vq::platform::Connection connection =
          vq::platform::connect_user_socket(path, vq::platform::deadline_after(std::chrono::milliseconds(500)));
      if (connection.status == vq::platform::ConnectStatus::connected) {
        fd_ = std::move(connection.fd);
        return true;
      }
      if (std::chrono::steady_clock::now() >= give_up)
        return false;
      ::poll(nullptr, 0, 10);  // the server is still starting
    }
  }
  bool Connected() const { return fd_.valid(); }
  void Close() { fd_ = vq::platform::UniqueFd(); }

  bool Send(const IpcMessage& message) {
    return vq::platform::send_all(fd_.get(), message.GetString(), message.GetLength(),
                                  vq::platform::deadline_after(kClientWait));
  }
  template <class M, class... V>
  bool SendMessage(const V&... values) {
    return Send(M::Encode(values...));
  }
  // A request with a message id, which the server answers when it fails.
  template <class M, class... V>
  bool SendRequest(uint64_t request_id, const V&... values) {
    IpcMessage message = M::Encode(values...);
    Webarbor::Ipc::IpcSetRequestId(message, request_id);
    return Send(message);
  }

  // The next whole message, or nothing when none comes within `wait` or the
  // connection ends.
  std::optional<IpcMessage> Receive(std::chrono::milliseconds wait = kClientWait) {
    const auto deadline = vq::platform::deadline_after(wait);
    char size_bytes[4];
    if (!vq::platform::receive_exact(fd_.get(), size_bytes, sizeof(size_bytes), deadline))
      return std::nullopt;
    uint32_t size = 0;
    std::memcpy(&size, size_bytes, sizeof(size));
    if (size < 16 || size > Webarbor::Ipc::kIpcMaxMessageSize)
      return std::nullopt;
    std::string bytes(size, '\0');
    std::memcpy(bytes.data(), size_bytes, sizeof(size_bytes));
    if (!vq::platform::receive_exact(fd_.get(), bytes.data() + 4, size - 4, deadline))
      return std::nullopt;
    return IpcMessage(bytes.data(), bytes.size());
  }
  // Messages until one named `name`, which is returned; the others are kept
  // in `skipped` when given.
  std::optional<IpcMessage> ReceiveNamed(std::string_view name, std::vector<std::string>* skipped = nullptr,
                                         std::chrono::milliseconds wait = kClientWait) {
    const auto give_up = std::chrono::steady_clock::now() + wait;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
      if (left.count() <= 0)
        return std::nullopt;
      std::optional<IpcMessage> message = Receive(left);
      if (!message)
        return std::nullopt;
      const std::string_view got = Webarbor::Ipc::ParseIpcMessage(*message).name;
      if (got == name)
        return message;
      if (skipped)
        skipped->emplace_back(got);
    }
  }
  // True when nothing arrives within `wait` (used after the server was
  // given time to answer something it must not answer).
  bool Silent(std::chrono::milliseconds wait) {
    pollfd ready{fd_.get(), POLLIN, 0};
    return ::poll(&ready, 1, static_cast<int>(wait.count())) == 0;
  }
  // True when the server closes the connection within `wait` (whatever it
  // still sends is read and dropped).
  bool WaitClosed(std::chrono::milliseconds wait = kClientWait) {
    const auto give_up = std::chrono::steady_clock::now() + wait;
    char buffer[4096];
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
      pollfd ready{fd_.get(), POLLIN, 0};
      if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) != 1)
        return false;
      const ssize_t n = ::read(fd_.get(), buffer, sizeof(buffer));
      if (n == 0)
        return true;
      if (n < 0 && errno != EAGAIN && errno != EINTR)
        return true;
    }
  }

 private:
  vq::platform::UniqueFd fd_;
};

// The values of a received message M.
template <class M>
std::optional<typename M::Values> DecodeMessage(const IpcMessage& message) {
  const Webarbor::Ipc::IpcParsedMessage parsed = Webarbor::Ipc::ParseIpcMessage(message);
  typename M::Values values{};
  if (parsed.name != M::kName || !M::Decode(parsed.arguments, &values))
    return std::nullopt;
  return values;
}

// The {request id, status} of a "ReplyIpcMessage".
inline std::optional<std::pair<uint64_t, uint32_t>> DecodeReply(const IpcMessage& message) {
  const Webarbor::Ipc::IpcParsedMessage parsed = Webarbor::Ipc::ParseIpcMessage(message);
  uint64_t id = 0;
  uint32_t status = 0;
  if (parsed.name != "ReplyIpcMessage" || !Webarbor::Ipc::IpcReadUInt64(parsed.arguments, &id) ||
      !Webarbor::Ipc::IpcReadUInt32(Webarbor::Ipc::NextIpcItem(parsed.arguments), &status))
    return std::nullopt;
  return std::make_pair(id, status);
}

}  // namespace pagehost::testing
