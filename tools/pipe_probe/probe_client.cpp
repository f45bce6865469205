#include "tools/pipe_probe/probe_client.h"

#include <poll.h>
#include <unistd.h>

#include <span>
#include <thread>

#include "common/json_utils.h"
#include "common/text_utils.h"
#include "platform/ipc/pipe_listener.h"
#include "platform/ipc/user_socket.h"
#include "platform/text/utf.h"
#include "userpipe/pipe_endpoint.h"
#include "userpipe/pipe_envelope.h"
#include "userpipe/pipe_records.h"
#include "userpipe/service_names.h"

namespace pipe_probe {

using namespace std::chrono_literals;

ProbeClient::ProbeClient(const std::u16string& app, std::chrono::milliseconds wait) {
  const std::string path =
      vq::platform::pipe_socket_path(roro_vov_ozo::PipeNameOf(roro_vov_ozo::LoginServerPipeName(app)));
  const auto end = std::chrono::steady_clock::now() + wait;
  for (;;) {
    vq::platform::Connection c = vq::platform::connect_user_socket(path, vq::platform::deadline_after(1s));
    if (c.status == vq::platform::ConnectStatus::connected) {
      fd_ = std::move(c.fd);
      return;
    }
    if (std::chrono::steady_clock::now() >= end || c.status == vq::platform::ConnectStatus::other_user) {
      error_ = "no service of \"" + vq::text::to_utf8(app) + "\" answers at " + path;
      return;
    }
    std::this_thread::sleep_for(20ms);
  }
}

bool ProbeClient::Send(int type, int code, const Json::Value& params) {
  return SendText(roro_vov_ozo::BuildPipeEnvelope(type, code, params));
}

bool ProbeClient::SendText(const std::u16string& envelope) {
  if (!fd_.valid())
    return false;
  const std::vector<char> frame = roro_vov_ozo::BuildPipeFrame(WideToUtf8String(envelope));
  return vq::platform::send_all(fd_.get(), frame.data(), frame.size(), vq::platform::deadline_after(5s));
}

bool ProbeClient::Register(const std::u16string& app) {
  roro_vov_ozo::AppInfo info;
  info.appName = app;
  return SendText(roro_vov_ozo::BuildAppInfoMessage(info));
}

bool ProbeClient::Query(const std::u16string& function, int behavior) {
  roro_vov_ozo::FunctionQuery query;
  query.traceID = NewGuidDigits();
  query.funcName = function;
  query.behavior = behavior;
  return SendText(roro_vov_ozo::BuildFunctionQueryMessage(query));
}

std::optional<std::string> ProbeClient::Next(std::chrono::milliseconds wait) {
  const auto end = std::chrono::steady_clock::now() + wait;
  while (ready_.empty() && fd_.valid() && !closed_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd ready{fd_.get(), POLLIN, 0};
    if (left.count() < 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
      break;
    char chunk[65536];
    const ssize_t n = ::read(fd_.get(), chunk, sizeof chunk);
    if (n <= 0) {
      closed_ = true;
      break;
    }
    const auto status = reader_.Append(std::span<const char>(chunk, static_cast<size_t>(n)),
                                       [&](std::string payload) { ready_.push_back(std::move(payload)); });
    if (status != roro_vov_ozo::PipeFrameReader::Status::ok)
      closed_ = true;
  }
  if (ready_.empty())
    return std::nullopt;
  std::string payload = std::move(ready_.front());
  ready_.erase(ready_.begin());
  return payload;
}

void ProbeClient::Close() {
  fd_.reset();
  closed_ = true;
}

}  // namespace pipe_probe
