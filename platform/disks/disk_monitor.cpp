#include "platform/disks/disk_monitor.h"

#include "platform/thread/thread.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vq::disks {

namespace {

std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// udev's control socket exists while it runs.
bool udev_runs() {
  struct stat st {};
  return ::stat("/run/udev/control", &st) == 0;
}

}  // namespace

DiskMonitor::~DiskMonitor() { stop(); }

bool DiskMonitor::start(Callback callback, std::string* error, Source source) {
  if (thread_.joinable() || monitor_) {
    *error = "already started";
    return false;
  }
  udev_ = udev_new();
  monitor_ = udev_
                 ? udev_monitor_new_from_netlink(udev_, source == Source::kAutomatic && udev_runs() ? "udev" : "kernel")
                 : nullptr;
  wake_ = platform::UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!monitor_ || !wake_.valid() || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor_) < 0) {
    *error = std::string("no device monitor: ") + std::strerror(errno);
    stop();
    return false;
  }
  callback_ = std::move(callback);
  thread_ = platform::Thread("Disk Monitor", [this] { run(); });
  return true;
}

void DiskMonitor::stop() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    (void)!::write(wake_.get(), &one, sizeof one);
    thread_.join();
  }
  if (monitor_)
    udev_monitor_unref(monitor_);
  if (udev_)
    udev_unref(udev_);
  monitor_ = nullptr;
  udev_ = nullptr;
  wake_.reset();
}

void DiskMonitor::run() {
  ChangeBatcher batcher;
  const int monitor_fd = udev_monitor_get_fd(monitor_);
  for (;;) {
    int timeout = -1;
    if (const auto due = batcher.due()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - ChangeBatcher::Clock::now()).count();
      timeout = static_cast<int>(std::max<decltype(left)>(0, left));
    }
    pollfd fds[2] = {{monitor_fd, POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeout);
    if (ready < 0 && errno != EINTR)
      break;
    const bool stopping = (fds[1].revents & POLLIN) != 0;
    // On the way out too: what the kernel already sent belongs to the last
    // batch.
    if ((fds[0].revents & POLLIN) || stopping) {
      while (struct udev_device* device = udev_monitor_receive_device(monitor_)) {
        if (auto n = notification_for(text(udev_device_get_action(device)), text(udev_device_get_devtype(device)),
                                      text(udev_device_get_sysname(device))))
          batcher.add(std::move(*n), ChangeBatcher::Clock::now());
        udev_device_unref(device);
      }
    }
    if (stopping)
      break;
    std::vector<DiskNotification> batch = batcher.take(ChangeBatcher::Clock::now());
    if (!batch.empty())
      callback_(batch);
  }
  std::vector<DiskNotification> last = batcher.take(ChangeBatcher::Clock::now(), true);
  if (!last.empty())
    callback_(last);
}

}  // namespace vq::disks
