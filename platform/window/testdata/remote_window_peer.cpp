// A second process for the remote-window tests. Usage:
//   vq_remote_window_peer CLASS TITLE
// Shows one window of that class and title on a headless desktop, serves it
// to other processes and prints one line per event on stdout:
//   ready                        serving
//   copy DW HEX from 0 sender PID  WM_COPYDATA arrived from process PID (then
//                                answers DW + 1);
//                                for DW 0xDEAD it first says "held" and
//                                waits for one line on stdin
//   posted MESSAGE WPARAM LPARAM a message from WM_USER up arrived
//   bye EXITCODE                 the loop ended (a posted WM_USER + 100
//                                closes the window, which ends it with 0)
// From other processes the window takes WM_USER + 5 (wparam up to 100, any
// lparam), WM_USER + 100 (zeros) and copies of any kind.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "platform/window/copy_data.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/remote_window.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace {

using namespace vq::win;

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

LResult peer_proc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  if (message == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const CopyDataStruct*>(lparam);
    if (cds->dw_data == 0xDEAD) {
      say("held");
      std::string ignored;
      std::getline(std::cin, ignored);
    }
    std::string hex;
    for (uint32_t i = 0; i < cds->cb_data; ++i) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", static_cast<const uint8_t*>(cds->lp_data)[i]);
      hex += two;
    }
    say("copy " + std::to_string(cds->dw_data) + " " + (hex.empty() ? "-" : hex) + " from " + std::to_string(wparam) +
        " sender " + std::to_string(remote_copy_data_sender()));
    return static_cast<LResult>(cds->dw_data + 1);
  }
  if (message == WM_USER + 100) {
    destroy_window(hwnd);
    return 0;
  }
  if (message >= WM_USER) {
    say("posted " + std::to_string(message) + " " + std::to_string(wparam) + " " + std::to_string(lparam));
    return 0;
  }
  if (message == WM_DESTROY) {
    post_quit_message(0);
    return 0;
  }
  return def_window_proc(hwnd, message, wparam, lparam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3)
    return 2;
  // A stand-in ends by itself: a test that never closes it cannot keep it.
  ::alarm(30);
  HeadlessConfig config;
  config.manual_clock = false;
  HeadlessDesktop desktop(config);
  std::u16string cls(argv[1], argv[1] + std::char_traits<char>::length(argv[1]));
  std::u16string title(argv[2], argv[2] + std::char_traits<char>::length(argv[2]));
  register_class(WndClass{0, peer_proc, {}, cls.c_str()});
  const Hwnd window = create_window_ex(0, cls.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200,
                                       100, Hwnd{}, 0, nullptr);
  set_remote_message_filter(window, RemoteMessageFilter{{{WM_USER + 5, RemoteValues{0, 100}, kRemoteAnyValue},
                                                         {WM_USER + 100, remote_only(0), remote_only(0)}},
                                                        {kRemoteAnyValue}});
  std::string error;
  if (!window || !serve_remote_windows(&error)) {
    say("failed " + error);
    return 1;
  }
  say("ready");
  const int32_t code = MessageLoop().run();
  stop_serving_remote_windows();
  say("bye " + std::to_string(code));
  return code;
}
