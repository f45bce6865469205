// Watches the machine's block devices through a libudev monitor and hands
// each batch of changes (disk_change.h) to a callback, as the system's disk
// service tells its advise sink.
//
// The events come from udev once it has handled them when udev runs, else
// straight from the kernel. The callback runs on the monitor's own thread,
// one batch at a time; it must not call stop(). stop() (and destruction)
// ends the thread, first handing over a batch still waiting. Any thread may
// start and stop; a monitor starts once.
#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/disks/disk_change.h"
#include "platform/fd/unique_fd.h"
#include "platform/thread/thread.h"

struct udev;
struct udev_monitor;

namespace vq::disks {

class DiskMonitor {
 public:
  using Callback = std::function<void(const std::vector<DiskNotification>&)>;

  DiskMonitor() = default;
  ~DiskMonitor();
  DiskMonitor(const DiskMonitor&) = delete;
  DiskMonitor& operator=(const DiskMonitor&) = delete;

  enum class Source {
    kAutomatic,  // udev's events when udev runs, else the kernel's
    kKernel,     // the kernel's, as they happen (tests)
  };
  // False, with the reason in `error`, when no monitor can be had.
  [[nodiscard]] bool start(Callback callback, std::string* error, Source source = Source::kAutomatic);
  void stop();

 private:
  void run();

  Callback callback_;
  struct udev* udev_ = nullptr;
  struct udev_monitor* monitor_ = nullptr;
  platform::UniqueFd wake_;  // an eventfd that stop() signals
  platform::Thread thread_;
};

}  // namespace vq::disks
