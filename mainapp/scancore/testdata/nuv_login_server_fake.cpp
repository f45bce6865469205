// A stand-in account service for the account client's tests. Started with
// "--user_server=NAME" it takes the service's instance lock for NAME (or
// notes "already" and ends when another instance holds it), serves the
// service's pipe, and notes in the folder named by VQ_FAKE_LOGIN_SERVER_DIR:
//   starts.log    "listening PID" once it serves, "already" when it gave way;
//   received.log  every payload received, one compact JSON text per line.
// A command of type 0 with code 99 makes it send params.push back as one
// frame, so a test can have the service push any message. It ends with its
// parent, and when killed.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include <json/json.h>

#include "platform/ipc/named_lock.h"
#include "platform/ipc/pipe_listener.h"
#include "platform/ipc/user_socket.h"
#include "platform/text/utf.h"
#include "userpipe/pipe_endpoint.h"
#include "userpipe/pipe_frame.h"

namespace {

std::string g_dir;

void Note(const char* file, const std::string& line) {
  std::ofstream out(g_dir + "/" + file, std::ios::app);
  out << line << "\n";
}

void Serve(const vq::platform::PipeListener& listener) {
  vq::platform::UniqueFd client;
  roro_vov_ozo::PipeFrameReader reader;
  for (;;) {
    pollfd fds[2] = {{listener.fd(), POLLIN, 0}, {client.get(), POLLIN, 0}};
    if (::poll(fds, client.valid() ? 2 : 1, -1) < 0)
      continue;
    if (fds[0].revents & POLLIN) {
      int error = 0;
      if (vq::platform::UniqueFd next = listener.accept(&error); next.valid()) {
        client = std::move(next);
        reader.Reset();
        continue;
      }
    }
    if (!client.valid() || !(fds[1].revents & (POLLIN | POLLHUP)))
      continue;
    char buffer[65536];
    const ssize_t got = ::read(client.get(), buffer, sizeof buffer);
    if (got <= 0) {
      client = vq::platform::UniqueFd();
      continue;
    }
    reader.Append(std::span<const char>(buffer, static_cast<size_t>(got)), [&](std::string payload) {
      Json::Value root;
      Json::Reader().parse(payload, root);
      std::string line = Json::FastWriter().write(root);
      line.pop_back();  // the writer's line end
      Note("received.log", line);
      if (root["pipeMsgType"] == 0 && root["commandType"] == 99) {
        const std::vector<char> frame = roro_vov_ozo::BuildPipeFrame(Json::FastWriter().write(root["params"]["push"]));
        // A push the client misses shows in its test.
        (void)vq::platform::send_all(client.get(), frame.data(), frame.size(),
                                     vq::platform::deadline_after(std::chrono::milliseconds(2000)));
      }
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // A stand-in ends by itself: a test that never stops it cannot keep it.
  ::alarm(30);
  const char* dir = std::getenv("VQ_FAKE_LOGIN_SERVER_DIR");
  const std::string prefix = "--user_server=";
  if (!dir || argc < 2 || std::string(argv[1]).rfind(prefix, 0) != 0)
    return 2;
  g_dir = dir;
  const std::u16string name = vq::text::from_utf8(std::string(argv[1]).substr(prefix.size()));
  const vq::platform::NamedLock lock = vq::platform::NamedLock::try_acquire(u"Zel_NuvLoginServerMutex_" + name);
  if (!lock.held()) {
    Note("starts.log", "already");
    return 0;
  }
  int error = 0;
  const auto listener =
      vq::platform::PipeListener::create(roro_vov_ozo::PipeNameOf(u"Zel_NuvLoginServerPipe_" + name), &error);
  if (!listener)
    return 3;
  Note("starts.log", "listening " + std::to_string(::getpid()));
  Serve(*listener);
}
