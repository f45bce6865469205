// The client of pipe_probe: a connection to the account service of one
// application in this session, over which it sends envelopes and reads the
// frames the service sends back. The end-to-end tests use it in-process as
// the probe would.
//
// One thread at a time; nothing is shared.
#pragma once

#include <json/json.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/fd/unique_fd.h"
#include "userpipe/pipe_frame.h"

namespace pipe_probe {

class ProbeClient {
 public:
  // Connects to the service of `app`, trying again for up to `wait` while it
  // is not listening yet; a client that is not connected says why.
  ProbeClient(const std::u16string& app, std::chrono::milliseconds wait);

  bool connected() const { return fd_.valid(); }
  const std::string& error() const { return error_; }

  // One envelope of `type` and `code` with `params`; false when it could
  // not be written.
  bool Send(int type, int code, const Json::Value& params);
  // The announcement of `app` (information 0), every other field at its
  // default.
  bool Register(const std::u16string& app);
  // The function query for `function` with `behavior` and a new trace id.
  bool Query(const std::u16string& function, int behavior);

  // The next frame's payload, waiting at most `wait`; nothing when none came
  // in time, the service closed the pipe or sent a bad frame (closed()).
  std::optional<std::string> Next(std::chrono::milliseconds wait);
  bool closed() const { return closed_; }
  // Leaves: the service sees the client go.
  void Close();

 private:
  bool SendText(const std::u16string& envelope);

  vq::platform::UniqueFd fd_;
  std::string error_;
  roro_vov_ozo::PipeFrameReader reader_;
  std::vector<std::string> ready_;  // whole payloads not handed out yet
  bool closed_ = false;
};

}  // namespace pipe_probe
