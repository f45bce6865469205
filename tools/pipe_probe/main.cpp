// pipe_probe --app NAME [--query FUNCTION [--behavior N]] [--command N [--params JSON]]
//            [--no-register] [--frames N] [--wait MS]
//
// Connects to the account service of application NAME in this session
// (waiting up to 5 s for it to listen), announces NAME unless told not to,
// sends the query and the command, and prints every frame the service sends
// as styled JSON, one after the other. It ends after --frames frames, when no
// frame came for --wait milliseconds (1000), or when the service closes the
// pipe.
//
// Exit codes: 0 done, 1 no connection, 2 bad usage.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/command_line.h"
#include "common/json_utils.h"
#include "common/text_utils.h"
#include "platform/ipc/pipe_listener.h"
#include "platform/ipc/user_socket.h"
#include "platform/text/utf.h"
#include "userpipe/pipe_endpoint.h"
#include "userpipe/pipe_envelope.h"
#include "userpipe/pipe_frame.h"
#include "userpipe/service_names.h"

namespace {

using namespace std::chrono_literals;

const LongOption kOptions[] = {
    {u"app", 1, nullptr, 0},     {u"query", 1, nullptr, 0},  {u"behavior", 1, nullptr, 0},
    {u"command", 1, nullptr, 0}, {u"params", 1, nullptr, 0}, {u"no-register", 0, nullptr, 0},
    {u"frames", 1, nullptr, 0},  {u"wait", 1, nullptr, 0},   {nullptr, 0, nullptr, 0},
};

int Usage(const char* why) {
  std::fprintf(stderr,
               "pipe_probe: %s\n"
               "usage: pipe_probe --app NAME [--query FUNCTION [--behavior N]] [--command N [--params JSON]]\n"
               "                  [--no-register] [--frames N] [--wait MS]\n",
               why);
  return 2;
}

bool ToInt(const std::u16string& text, int* out) {
  const std::string narrow = vq::text::to_utf8(text);
  if (narrow.empty())
    return false;
  size_t used = 0;
  try {
    *out = std::stoi(narrow, &used);
  } catch (...) {
    return false;
  }
  return used == narrow.size();
}

vq::platform::UniqueFd ConnectWithin(const std::string& path, std::chrono::milliseconds wait) {
  const auto end = std::chrono::steady_clock::now() + wait;
  for (;;) {
    vq::platform::Connection c = vq::platform::connect_user_socket(path, vq::platform::deadline_after(1s));
    if (c.status == vq::platform::ConnectStatus::connected)
      return std::move(c.fd);
    if (std::chrono::steady_clock::now() >= end || c.status == vq::platform::ConnectStatus::other_user)
      return {};
    std::this_thread::sleep_for(20ms);
  }
}

bool SendEnvelope(int fd, int type, int code, const Json::Value& params) {
  const std::string text = WideToUtf8String(roro_vov_ozo::BuildPipeEnvelope(type, code, params));
  const std::vector<char> frame = roro_vov_ozo::BuildPipeFrame(text);
  return vq::platform::send_all(fd, frame.data(), frame.size(), vq::platform::deadline_after(5s));
}

// Prints frames until one of the ends the options give.
void PrintFrames(int fd, int wanted, int quiet_ms) {
  roro_vov_ozo::PipeFrameReader reader;
  int printed = 0;
  while (wanted <= 0 || printed < wanted) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, quiet_ms) <= 0)
      return;
    char chunk[65536];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0)
      return;
    const auto status = reader.Append(std::span<const char>(chunk, static_cast<size_t>(n)), [&](std::string payload) {
      Json::Value value;
      if (JsonParseBuffer(payload.data(), payload.size(), value))
        std::fputs(value.toStyledString().c_str(), stdout);
      else
        std::printf("%s\n", payload.c_str());
      std::fflush(stdout);
      ++printed;
    });
    if (status != roro_vov_ozo::PipeFrameReader::Status::ok)
      return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  OptionsMap options;
  ParseCommandLine(argc, argv, kOptions, options);
  if (!options.count(u"app"))
    return Usage("--app is required");
  int behavior = 2;
  int command = 0;
  int frames = 0;
  int wait_ms = 1000;
  if ((options.count(u"behavior") && !ToInt(options[u"behavior"], &behavior)) ||
      (options.count(u"command") && !ToInt(options[u"command"], &command)) ||
      (options.count(u"frames") && !ToInt(options[u"frames"], &frames)) ||
      (options.count(u"wait") && (!ToInt(options[u"wait"], &wait_ms) || wait_ms < 0)))
    return Usage("a number is expected");
  Json::Value command_params(Json::objectValue);
  if (options.count(u"params") &&
      (!JsonParseText(vq::text::to_utf8(options[u"params"]).c_str(), command_params) || !command_params.isObject()))
    return Usage("--params must be a JSON object");

  const std::u16string app = options[u"app"];
  const std::string path =
      vq::platform::pipe_socket_path(roro_vov_ozo::PipeNameOf(roro_vov_ozo::LoginServerPipeName(app)));
  const vq::platform::UniqueFd fd = ConnectWithin(path, 5s);
  if (!fd.valid()) {
    std::fprintf(stderr, "pipe_probe: no service of \"%s\" answers at %s\n", vq::text::to_utf8(app).c_str(),
                 path.c_str());
    return 1;
  }
  if (!options.count(u"no-register")) {
    Json::Value params(Json::objectValue);
    params["appName"] = vq::text::to_utf8(app);
    SendEnvelope(fd.get(), 1, 0, params);
  }
  if (options.count(u"query")) {
    Json::Value params(Json::objectValue);
    params["traceID"] = vq::text::to_utf8(NewGuidDigits());
    params["funcName"] = vq::text::to_utf8(options[u"query"]);
    params["behavior"] = behavior;
    SendEnvelope(fd.get(), 2, 1, params);
  }
  if (options.count(u"command"))
    SendEnvelope(fd.get(), 0, command, command_params);
  PrintFrames(fd.get(), frames, wait_ms);
  return 0;
}
