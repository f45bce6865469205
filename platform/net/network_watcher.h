// Watching the machine's network connectivity, for work that waits for the
// network to come back. The system's
// watcher listens to NetworkManager over the system bus when that service
// runs, else to the kernel's route changes (a new default route counts as
// full connectivity).
//
// Thread: the watcher reports on a thread of its own; a report only posts a
// message. Stopping (the destructor) waits for that thread.
#pragma once

#include <functional>
#include <memory>

namespace vq::platform {

enum class Connectivity { none, local, full };

class NetworkWatcher {
 public:
  virtual ~NetworkWatcher() = default;
  // Starts reporting every change; false when there is nothing to watch.
  virtual bool Start(std::function<void(Connectivity)> changed) = 0;
};

std::unique_ptr<NetworkWatcher> MakeSystemNetworkWatcher();

}  // namespace vq::platform
