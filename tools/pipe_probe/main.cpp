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
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "common/command_line.h"
#include "common/json_utils.h"
#include "platform/text/utf.h"
#include "tools/pipe_probe/probe_client.h"

namespace {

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

// Prints frames until one of the ends the options give.
void PrintFrames(pipe_probe::ProbeClient& client, int wanted, int quiet_ms) {
  for (int printed = 0; wanted <= 0 || printed < wanted; ++printed) {
    const std::optional<std::string> payload = client.Next(std::chrono::milliseconds(quiet_ms));
    if (!payload)
      return;
    Json::Value value;
    if (JsonParseBuffer(payload->data(), payload->size(), value))
      std::fputs(value.toStyledString().c_str(), stdout);
    else
      std::printf("%s\n", payload->c_str());
    std::fflush(stdout);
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
  pipe_probe::ProbeClient client(app, std::chrono::seconds(5));
  if (!client.connected()) {
    std::fprintf(stderr, "pipe_probe: %s\n", client.error().c_str());
    return 1;
  }
  if (!options.count(u"no-register"))
    client.Register(app);
  if (options.count(u"query"))
    client.Query(options[u"query"], behavior);
  if (options.count(u"command"))
    client.Send(0, command, command_params);
  PrintFrames(client, frames, wait_ms);
  return 0;
}
