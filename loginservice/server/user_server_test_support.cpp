#include "loginservice/server/user_server_test_support.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "common/json_utils.h"
#include "common/text_utils.h"
#include "platform/ipc/user_socket.h"
#include "platform/text/utf.h"
#include "platform/window/message_loop.h"
#include "userpipe/pipe_envelope.h"
#include "userpipe/pipe_frame.h"

namespace login_testing {

namespace {

using namespace std::chrono_literals;

std::string Narrow(const std::u16string& text) { return vq::text::to_utf8(text); }

}  // namespace

bool PumpUntil(const std::function<bool()>& done) {
  for (int round = 0; round < 5000 && !done(); ++round) {
    vq::win::MessageLoop().run_until_idle();
    if (!done())
      std::this_thread::sleep_for(1ms);
  }
  return done();
}

PipePeer::PipePeer(const std::string& socket_path, const std::function<bool()>& connected) {
  vq::platform::Connection c = vq::platform::connect_user_socket(socket_path, vq::platform::deadline_after(2s));
  if (c.status != vq::platform::ConnectStatus::connected || !PumpUntil(connected))
    return;
  fd_ = std::move(c.fd);
}

void PipePeer::Send(const std::string& text) {
  const std::vector<char> frame = roro_vov_ozo::BuildPipeFrame(text);
  // A peer that cannot send is closed, so that ok() and every later answer
  // show it.
  if (!vq::platform::send_all(fd_.get(), frame.data(), frame.size(), vq::platform::deadline_after(2s)))
    Close();
}

void PipePeer::SendWhileServing(const std::string& bytes) {
  size_t at = 0;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (fd_.valid() && at < bytes.size()) {
    const ssize_t n = ::send(fd_.get(), bytes.data() + at, bytes.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      at += static_cast<size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      Close();
    } else if (std::chrono::steady_clock::now() > deadline) {
      Close();
    } else {
      pollfd writable{fd_.get(), POLLOUT, 0};
      ::poll(&writable, 1, 1);
      vq::win::MessageLoop().run_until_idle();
    }
  }
}

void PipePeer::Send(int pipe_msg_type, int code, const Json::Value& params) {
  Send(WideToUtf8String(roro_vov_ozo::BuildPipeEnvelope(pipe_msg_type, code, params)));
}

void PipePeer::Register(const std::string& app_name, bool tray) {
  Json::Value params(Json::objectValue);
  params["appName"] = app_name;
  params["appTrayInstance"] = tray;
  Send(1, 0, params);
}

void PipePeer::ReadAvailable() {
  for (;;) {
    pollfd ready{fd_.get(), POLLIN, 0};
    if (!fd_.valid() || ::poll(&ready, 1, 0) != 1 || !(ready.revents & POLLIN))
      break;
    char chunk[65536];
    const ssize_t n = ::read(fd_.get(), chunk, sizeof chunk);
    if (n <= 0)
      break;
    pending_.append(chunk, static_cast<size_t>(n));
  }
  roro_vov_ozo::PipeFrameReader reader;
  reader.Append(std::span<const char>(pending_.data(), pending_.size()), [&](std::string payload) {
    Json::Value value;
    JsonParseBuffer(payload.data(), payload.size(), value);
    frames_.push_back(value);
    payloads_.push_back(payload);
    pending_.erase(0, sizeof(roro_vov_ozo::PipeFrameHeader) + payload.size());
  });
}

std::vector<Json::Value> PipePeer::Frames(size_t count) {
  PumpUntil([&] {
    ReadAvailable();
    return frames_.size() >= count;
  });
  return frames_;
}

std::vector<Json::Value> PipePeer::FramesAfterQuiet() {
  for (int round = 0; round < 50; ++round) {
    vq::win::MessageLoop().run_until_idle();
    std::this_thread::sleep_for(1ms);
  }
  ReadAvailable();
  return frames_;
}

void RecordingCommonPage::GetUserInfo(const std::u16string& app_name) {
  calls_->push_back("GetUserInfo " + Narrow(app_name));
}
void RecordingCommonPage::Logout(const std::u16string& app_name) { calls_->push_back("Logout " + Narrow(app_name)); }
void RecordingCommonPage::ShowLoginWnd(const WndRequest& r) {
  if (requests_)
    requests_->push_back(r);
  calls_->push_back("ShowLoginWnd " + Narrow(r.traceID) + " " + Narrow(r.appName));
}
void RecordingCommonPage::ShowAccountWnd(const WndRequest& r) {
  if (requests_)
    requests_->push_back(r);
  calls_->push_back("ShowAccountWnd " + Narrow(r.traceID) + " " + Narrow(r.appName));
}
void RecordingCommonPage::ShowCustomWnd(const CustomWndRequest& r, int wnd_id) {
  calls_->push_back("ShowCustomWnd " + std::to_string(wnd_id) + " " + Narrow(r.traceID));
}
void RecordingCommonPage::TrackEvent(int event, const std::u16string& params) {
  calls_->push_back("TrackEvent " + std::to_string(event) + " " + Narrow(params));
}
void RecordingCommonPage::GetCookie(const std::u16string& url) { calls_->push_back("GetCookie " + Narrow(url)); }
void RecordingCommonPage::DeliverCustomEvent(const std::u16string& event, const std::u16string& message) {
  calls_->push_back("DeliverCustomEvent " + Narrow(event) + " " + Narrow(message));
}
void RecordingCommonPage::SetIdleExitTimer(bool start, bool long_delay) {
  calls_->push_back(std::string("SetIdleExitTimer ") + (start ? (long_delay ? "10s" : "2s") : "stop"));
}

void RecordingWindowManagers::CloseAllAppWindows() { calls_->push_back("CloseAllAppWindows"); }

void RecordingWindowManagers::CloseAppWindows(const std::u16string& app_name) {
  calls_->push_back("CloseAppWindows " + Narrow(app_name));
}
bool RecordingWindowManagers::CreateCustomWnd(const CustomWndRequest& r) {
  calls_->push_back("CreateCustomWnd " + Narrow(r.functionName) + " " + Narrow(r.traceID));
  return true;
}

}  // namespace login_testing
