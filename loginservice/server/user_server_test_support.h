// Tests only: a pipe client that reads and writes frames against a user
// server on this thread, and recording stand-ins for the common page and the
// window managers.
#pragma once

#include <json/json.h>

#include <functional>
#include <string>
#include <vector>

#include "loginservice/server/common_page.h"
#include "platform/fd/unique_fd.h"

namespace login_testing {

// Runs this thread's messages until `done` holds, giving the pipe's
// threads a millisecond between rounds; false after a few seconds of real
// time. Works under a manual clock too.
bool PumpUntil(const std::function<bool()>& done);

// A client of the service's pipe at `socket_path`.
class PipePeer {
 public:
  // Connects and waits until the server has taken the connection
  // (`connected` says when, e.g. a count of the server's clients).
  PipePeer(const std::string& socket_path, const std::function<bool()>& connected);
  bool ok() const { return fd_.valid(); }

  // A failed send closes the peer.
  void Send(const std::string& text);
  // Bytes as they are (frames the caller built), running this thread's
  // loop whenever the socket is full, so that a server on this thread takes
  // what does not fit; for more than a socket holds.
  void SendWhileServing(const std::string& bytes);
  // The envelope {"params": params, "pipeMsgType": type, code}.
  void Send(int pipe_msg_type, int code, const Json::Value& params);
  // Registers the application: {"appName": name, "appTrayInstance": tray}.
  void Register(const std::string& app_name, bool tray = false);
  // Every frame received so far, after running the loop until at least
  // `count` are there (or a few seconds passed).
  std::vector<Json::Value> Frames(size_t count = 0);
  // Frames received while the loop runs for a short while; what a peer
  // that expects nothing more should see.
  std::vector<Json::Value> FramesAfterQuiet();
  // The payloads of the frames received so far, as their bytes.
  const std::vector<std::string>& Payloads() const { return payloads_; }
  void Close() { fd_ = vq::platform::UniqueFd(); }

 private:
  void ReadAvailable();

  vq::platform::UniqueFd fd_;
  std::string pending_;
  std::vector<Json::Value> frames_;
  std::vector<std::string> payloads_;
};

class RecordingCommonPage final : public CommonPage {
 public:
  // Window requests go to `requests` too when it is given.
  explicit RecordingCommonPage(std::vector<std::string>* calls, std::vector<WndRequest>* requests = nullptr)
      : calls_(calls), requests_(requests) {}
  void GetUserInfo(const std::u16string& app_name) override;
  void Logout(const std::u16string& app_name) override;
  void ShowLoginWnd(const WndRequest& request) override;
  void ShowAccountWnd(const WndRequest& request) override;
  void ShowCustomWnd(const CustomWndRequest& request, int wnd_id) override;
  void TrackEvent(int event, const std::u16string& params) override;
  void GetCookie(const std::u16string& url) override;
  void DeliverCustomEvent(const std::u16string& event, const std::u16string& message) override;
  void SetIdleExitTimer(bool start, bool long_delay) override;

 private:
  std::vector<std::string>* calls_;
  std::vector<WndRequest>* requests_;
};

class RecordingWindowManagers final : public AppWindowManagers {
 public:
  explicit RecordingWindowManagers(std::vector<std::string>* calls) : calls_(calls) {}
  void CloseAppWindows(const std::u16string& app_name) override;
  void CloseAllAppWindows() override;
  bool CreateCustomWnd(const CustomWndRequest& request) override;

 private:
  std::vector<std::string>* calls_;
};

}  // namespace login_testing
