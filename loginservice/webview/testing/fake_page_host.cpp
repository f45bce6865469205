// Tests only: a stand-in for PageHost64 that the manager starts.
//
// Every start appends one line to the file named by VQ_FAKE_HOST_RECORD: its
// pid, then each argument, separated by tabs. Then, by VQ_FAKE_HOST_MODE:
//   "silent" (or unset)  never listens;
//   "listen"             listens on the pipe of -WebViewMangerSharedName= and
//                        takes every connection without answering anything;
//   "exit"               ends at once with 1;
//   "accept-exit"        listens, takes the first connection and ends with 1,
//                        as PageHost64 without a display server does.
// Otherwise it ends by itself after 30 s, so a test that fails to stop it
// leaves nothing behind for long.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ipc/pipe_listener.h"
#include "platform/ipc/user_socket.h"
#include "platform/text/utf.h"

int main(int argc, char** argv) {
  std::string line = std::to_string(::getpid());
  std::string shared_name;
  constexpr char kNameSwitch[] = "-WebViewMangerSharedName=";
  for (int i = 1; i < argc; ++i) {
    line += '\t';
    line += argv[i];
    if (std::strncmp(argv[i], kNameSwitch, sizeof kNameSwitch - 1) == 0)
      shared_name = argv[i] + sizeof kNameSwitch - 1;
  }
  if (const char* record = std::getenv("VQ_FAKE_HOST_RECORD")) {
    if (FILE* file = std::fopen(record, "a")) {
      std::fprintf(file, "%s\n", line.c_str());
      std::fclose(file);
    }
  }
  const char* mode = std::getenv("VQ_FAKE_HOST_MODE");
  if (mode && std::strcmp(mode, "exit") == 0)
    return 1;
  std::vector<vq::platform::UniqueFd> clients;
  vq::platform::UniqueFd listener;
  const bool accept_exit = mode && std::strcmp(mode, "accept-exit") == 0;
  if (mode && (std::strcmp(mode, "listen") == 0 || accept_exit)) {
    std::string error;
    listener =
        vq::platform::listen_user_socket(vq::platform::pipe_socket_path(vq::text::from_utf8(shared_name)), &error);
    if (!listener.valid()) {
      std::fprintf(stderr, "fake_page_host: cannot listen: %s\n", error.c_str());
      return 1;
    }
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    pollfd ready{listener.get(), POLLIN, 0};
    if (::poll(&ready, listener.valid() ? 1 : 0, 100) == 1) {
      vq::platform::UniqueFd client = vq::platform::accept_user_connection(listener.get());
      if (client.valid() && accept_exit)
        return 1;
      if (client.valid())
        clients.push_back(std::move(client));
    }
  }
  return 0;
}
