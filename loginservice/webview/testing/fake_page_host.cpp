// Tests only: a stand-in for PageHost64 that the manager starts.
//
// Every start appends one line to the file named by VQ_FAKE_HOST_RECORD: its
// pid, then each argument, separated by tabs. Then, by VQ_FAKE_HOST_MODE:
//   "silent" (or unset)  never listens;
//   "listen"             listens on the pipe of -WebViewMangerSharedName= and
//                        takes every connection without answering anything;
//   "exit"               ends at once with 1;
//   "accept-exit"        listens, takes the first connection and ends with 1,
//                        as PageHost64 without a display server does; it
//                        stops listening first, so that no reconnect lands
//                        on it while it ends;
//   "accept-exit-unseen" the same from a second thread, its main thread
//                        ended first: /proc shows no program for it, as for a
//                        host that has ended by the time its peer looks.
// Otherwise it ends by itself after 30 s, so a test that fails to stop it
// leaves nothing behind for long.
#include <poll.h>
#include <pthread.h>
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

namespace {

struct Serve {
  vq::platform::UniqueFd listener;
  bool accept_exit = false;
};

int ServeUntilDone(Serve& serve) {
  std::vector<vq::platform::UniqueFd> clients;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    pollfd ready{serve.listener.get(), POLLIN, 0};
    if (::poll(&ready, serve.listener.valid() ? 1 : 0, 100) == 1) {
      vq::platform::UniqueFd client = vq::platform::accept_user_connection(serve.listener.get());
      if (client.valid() && serve.accept_exit) {
        // No further connection reaches it while it ends: it took its one.
        serve.listener.reset();
        return 1;
      }
      if (client.valid())
        clients.push_back(std::move(client));
    }
  }
  return 0;
}

}  // namespace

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
  static Serve serve;  // outlives the main thread
  const bool unseen = mode && std::strcmp(mode, "accept-exit-unseen") == 0;
  serve.accept_exit = unseen || (mode && std::strcmp(mode, "accept-exit") == 0);
  if (mode && (std::strcmp(mode, "listen") == 0 || serve.accept_exit)) {
    std::string error;
    serve.listener =
        vq::platform::listen_user_socket(vq::platform::pipe_socket_path(vq::text::from_utf8(shared_name)), &error);
    if (!serve.listener.valid()) {
      std::fprintf(stderr, "fake_page_host: cannot listen: %s\n", error.c_str());
      return 1;
    }
  }
  if (!unseen)
    return ServeUntilDone(serve);
  // _exit: the exit handlers (a sanitizer's leak check among them) would
  // walk a process whose main thread is gone.
  auto run = [](void*) -> void* { ::_exit(ServeUntilDone(serve)); };
  pthread_t server;
  if (pthread_create(&server, nullptr, run, nullptr) != 0)
    return 1;
  pthread_exit(nullptr);
}
