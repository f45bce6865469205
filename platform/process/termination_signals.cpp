#include "platform/process/termination_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/fd/unique_fd.h"
#include "platform/thread/thread.h"

namespace vq::platform {

namespace {

struct Watch {
  std::mutex mutex;
  Thread thread;
  UniqueFd stop_fd;
};

Watch& watch() {
  static Watch w;
  return w;
}

void watch_loop(int signal_fd, int stop_fd, const std::function<void(int)>& on_signal) {
  for (;;) {
    pollfd fds[2] = {{signal_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      return;
    }
    if (fds[1].revents != 0)
      return;
    signalfd_siginfo info{};
    if (::read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
      on_signal(static_cast<int>(info.ssi_signo));
  }
}

}  // namespace

bool start_termination_watch(std::function<void(int signal)> on_signal) {
  Watch& w = watch();
  std::lock_guard lock(w.mutex);
  if (w.thread.joinable())
    return false;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
    return false;
  UniqueFd signal_fd(::signalfd(-1, &set, SFD_CLOEXEC));
  UniqueFd stop_fd(::eventfd(0, EFD_CLOEXEC));
  if (!signal_fd.valid() || !stop_fd.valid())
    return false;
  const int stop = stop_fd.get();
  w.stop_fd = std::move(stop_fd);
  try {
    w.thread = Thread("Termination", [fd = std::make_shared<UniqueFd>(std::move(signal_fd)), stop,
                                      on_signal = std::move(on_signal)] { watch_loop(fd->get(), stop, on_signal); });
  } catch (const std::system_error&) {
    w.stop_fd.reset();
    return false;
  }
  return true;
}

void stop_termination_watch() {
  Watch& w = watch();
  std::lock_guard lock(w.mutex);
  if (!w.thread.joinable())
    return;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(w.stop_fd.get(), &one, sizeof one);
  w.thread.join();
  w.stop_fd.reset();
}

}  // namespace vq::platform
