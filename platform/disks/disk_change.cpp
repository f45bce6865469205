#include "platform/disks/disk_change.h"

#include <algorithm>
#include <utility>

namespace vq::disks {

std::optional<DiskNotification> notification_for(std::string_view action, std::string_view device_type,
                                                 std::string_view name) {
  if (device_type != "disk" && device_type != "partition")
    return std::nullopt;
  DiskNotification n;
  n.target_type = kTargetVolume;
  n.device = std::string(name);
  // A disk may itself be a volume (no partition table), so disk events
  // count as volume events too.
  if (action == "add")
    n.event = kVolumeArrived;
  else if (action == "remove")
    n.event = kVolumeDeparted;
  else if (action == "change" || action == "move" || action == "online" || action == "offline")
    n.event = kVolumeModified;
  else
    return std::nullopt;
  return n;
}

void ChangeBatcher::add(DiskNotification notification, Clock::time_point now) {
  if (pending_.empty())
    first_ = now;
  last_ = now;
  pending_.push_back(std::move(notification));
}

std::optional<ChangeBatcher::Clock::time_point> ChangeBatcher::due() const {
  if (pending_.empty())
    return std::nullopt;
  return std::min(last_ + kQuietTime, first_ + kLongestWait);
}

std::vector<DiskNotification> ChangeBatcher::take(Clock::time_point now, bool flush) {
  const std::optional<Clock::time_point> when = due();
  if (!when || (!flush && now < *when))
    return {};
  return std::exchange(pending_, {});
}

}  // namespace vq::disks
