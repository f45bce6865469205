// Changes of the machine's disks and volumes, told the way the disk model
// takes them: one notification per change, gathered into batches so that
// one event of the user's (a disk plugged in, an image detached) gives one
// batch however many devices the kernel reports on.
//
// ChangeBatcher is the pure part: events go in with the time they came, and
// a batch comes out once no event came for the quiet time (or the first of
// them waited the longest time). It keeps no clock and no thread: the
// monitor (disk_monitor.h) and tests feed it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vq::disks {

// Target types and events as the disk model reads them.
inline constexpr int32_t kTargetVolume = 11;
inline constexpr int32_t kVolumeArrived = 4;
inline constexpr int32_t kVolumeDeparted = 5;
inline constexpr int32_t kVolumeModified = 6;

struct DiskNotification {
  int32_t target_type = 0;
  int32_t event = 0;
  std::string device;  // the kernel's name of the disk or partition
};

// The notification of a block-device event of the kernel ("add", "remove",
// "change", ...) on a disk or partition; nothing for other devices or
// actions.
std::optional<DiskNotification> notification_for(std::string_view action, std::string_view device_type,
                                                 std::string_view name);

class ChangeBatcher {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kQuietTime{250};
  static constexpr std::chrono::milliseconds kLongestWait{2000};

  void add(DiskNotification notification, Clock::time_point now);
  // When the pending batch is due; nothing when none is pending.
  std::optional<Clock::time_point> due() const;
  // The pending batch when it is due at `now` (or `flush` is set); empty
  // otherwise, and then nothing changes.
  std::vector<DiskNotification> take(Clock::time_point now, bool flush = false);

 private:
  std::vector<DiskNotification> pending_;
  Clock::time_point first_{}, last_{};
};

}  // namespace vq::disks
