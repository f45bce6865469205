#include "platform/window/x11/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace vq::win::x11 {
namespace {

constexpr int kStartMs = 15000;

}  // namespace

bool program_exists(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty())
      continue;
    dir += '/';
    dir += name;  // the program's path in this folder
    if (::access(dir.c_str(), X_OK) == 0)
      return true;
  }
  return false;
}

std::unique_ptr<XvfbServer> XvfbServer::start(const Options& options, std::string* why) {
  if (!program_exists("Xvfb")) {
    *why = "Xvfb is not installed (Debian package xvfb)";
    return nullptr;
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    *why = "no pipe";
    return nullptr;
  }
  const std::string geometry = std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
  std::vector<std::string> args{"Xvfb", "-displayfd", "3", "-screen", "0", geometry, "-nolisten", "tcp", "-noreset"};
  args.insert(args.end(), options.extra_args.begin(), options.extra_args.end());
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (fds[1] == 3)
      ::fcntl(3, F_SETFD, 0);
    else
      ::dup2(fds[1], 3);  // the copy is not closed on exec
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::setpgid(0, 0);
    // A test that crashes or is killed takes its server along.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
      ::_exit(1);
    ::execvp("Xvfb", argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  std::unique_ptr<XvfbServer> server(new XvfbServer);
  server->pid_ = pid;
  std::string number;
  pollfd pfd{fds[0], POLLIN, 0};
  while (::poll(&pfd, 1, kStartMs) > 0) {
    char c = 0;
    if (::read(fds[0], &c, 1) != 1 || c == '\n')
      break;
    number.push_back(c);
  }
  ::close(fds[0]);
  if (number.empty()) {
    *why = "Xvfb did not start";
    return nullptr;  // the destructor stops what started
  }
  server->display_ = ":" + number;
  return server;
}

void XvfbServer::kill_now() {
  if (pid_ <= 0)
    return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

XvfbServer::~XvfbServer() {
  if (pid_ <= 0)
    return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace vq::win::x11
