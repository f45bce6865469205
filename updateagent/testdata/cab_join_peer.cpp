// A second process for the task-sharing tests. Usage:
//   vq_cab_join_peer TASK_NAME UNPACK_FOLDER
// Loads libUpdateAgent.so from its own folder, serves its windows to the
// agent, and reads commands on stdin, printing one line per event:
//   ready                           serving, window made
//   join MESSAGE  -> check RESULT   CheckCabUpdate for TASK_NAME with that
//                                   message number (0 leaves)
//   quit                            ends (so does the end of stdin)
//   stage MESSAGE TASK STAGE VALUE  a stage message reached the window
#include <dlfcn.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "platform/folders/folders.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/remote_window.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "updateagent/update_agent_api.h"

namespace {

using namespace vq::win;

constexpr uint32_t kCommand = WM_APP + 7;  // lparam: a heap line
constexpr uint32_t kFirstCallerMessage = WM_USER;

using CheckCabUpdateFn = decltype(&CheckCabUpdate);
CheckCabUpdateFn check_cab_update = nullptr;
std::u16string task_name;
std::u16string unpack_folder;

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

void run_command(Hwnd window, const std::string& line) {
  if (line == "quit") {
    post_quit_message(0);
    return;
  }
  if (line.rfind("join ", 0) != 0)
    return;
  const int message = std::stoi(line.substr(5));
  // The window takes the stages it asks for, as a caller must declare them.
  if (message != 0)
    set_remote_message_filter(window,
                              RemoteMessageFilter{{{static_cast<uint32_t>(message), kRemoteAny32, kRemoteAny32}}, {}});
  const int result =
      check_cab_update(u"Peer", u"1.0", nullptr, task_name.c_str(), u"1.0", nullptr, nullptr, u"x64", nullptr, 1, -1,
                       window, message, unpack_folder.c_str(), 0, nullptr, nullptr, nullptr);
  say("check " + std::to_string(result));
}

LResult peer_proc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  if (message == kCommand) {
    std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(lparam));
    run_command(hwnd, *line);
    return 0;
  }
  if (message >= kFirstCallerMessage && message < WM_APP) {
    const auto value = static_cast<uint32_t>(lparam);
    say("stage " + std::to_string(message) + " " + std::to_string(wparam) + " " + std::to_string(value & 0xFFFF) + " " +
        std::to_string(value >> 16));
    return 0;
  }
  return def_window_proc(hwnd, message, wparam, lparam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3)
    return 2;
  task_name = widen(argv[1]);
  unpack_folder = widen(argv[2]);
  const std::string library = vq::platform::program_folder() + "/libUpdateAgent.so";
  void* agent = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  check_cab_update = agent ? reinterpret_cast<CheckCabUpdateFn>(::dlsym(agent, "CheckCabUpdate")) : nullptr;
  register_class(WndClass{0, peer_proc, {}, u"CabJoinPeer"});
  const Hwnd window = create_window_ex(0, u"CabJoinPeer", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, nullptr);
  std::string error;
  if (!check_cab_update || !window || !serve_remote_windows(&error)) {
    say("failed " + error);
    return 1;
  }
  std::thread([window] {
    std::string line;
    while (std::getline(std::cin, line))
      post_message(window, kCommand, 0, reinterpret_cast<LParam>(new std::string(line)));
    post_message(window, kCommand, 0, reinterpret_cast<LParam>(new std::string("quit")));
  }).detach();
  say("ready");
  const int32_t code = MessageLoop().run();
  stop_serving_remote_windows();
  say("bye");
  return code;
}
