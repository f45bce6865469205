#include "platform/disks/disk_change.h"

#include <gtest/gtest.h>

namespace vq::disks {
namespace {

using std::chrono::milliseconds;
using Clock = ChangeBatcher::Clock;

TEST(DiskChange, KernelEventsOfDisksAndPartitionsAreVolumeNotifications) {
  struct Case {
    const char* name;
    const char* action;
    const char* device_type;
    int event;  // 0: no notification
  };
  const Case cases[] = {
      {"a partition appears", "add", "partition", kVolumeArrived},
      {"a partition goes", "remove", "partition", kVolumeDeparted},
      {"a disk changes (an image detached, a medium swapped)", "change", "disk", kVolumeModified},
      {"a disk appears: it may be a volume itself", "add", "disk", kVolumeArrived},
      {"not a disk or partition", "add", "", 0},
      {"an action that changes nothing", "bind", "disk", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<DiskNotification> n = notification_for(c.action, c.device_type, "sdb1");
    ASSERT_EQ(n.has_value(), c.event != 0);
    if (n) {
      EXPECT_EQ(n->target_type, kTargetVolume);
      EXPECT_EQ(n->event, c.event);
      EXPECT_EQ(n->device, "sdb1");
    }
  }
}

DiskNotification event(const char* device) { return {kTargetVolume, kVolumeDeparted, device}; }

TEST(DiskChange, EventsCloseTogetherMakeOneBatch) {
  ChangeBatcher batcher;
  const Clock::time_point t0{};
  EXPECT_FALSE(batcher.due());
  batcher.add(event("loop0p1"), t0);
  batcher.add(event("loop0p2"), t0 + milliseconds(10));
  batcher.add(event("loop0"), t0 + milliseconds(20));
  EXPECT_EQ(batcher.due(), t0 + milliseconds(20) + ChangeBatcher::kQuietTime);
  EXPECT_TRUE(batcher.take(t0 + milliseconds(20) + ChangeBatcher::kQuietTime - milliseconds(1)).empty());
  const std::vector<DiskNotification> batch = batcher.take(t0 + milliseconds(20) + ChangeBatcher::kQuietTime);
  ASSERT_EQ(batch.size(), 3u);
  EXPECT_EQ(batch[0].device, "loop0p1");
  EXPECT_EQ(batch[2].device, "loop0");
  EXPECT_FALSE(batcher.due());
  EXPECT_TRUE(batcher.take(t0 + milliseconds(5000), true).empty());  // nothing pending
}

TEST(DiskChange, AStreamOfEventsIsCutAtTheLongestWait) {
  ChangeBatcher batcher;
  const Clock::time_point t0{};
  Clock::time_point now = t0;
  for (; now < t0 + ChangeBatcher::kLongestWait; now += milliseconds(100)) {
    batcher.add(event("sdb"), now);
    ASSERT_TRUE(batcher.take(now).empty());
  }
  EXPECT_EQ(batcher.due(), t0 + ChangeBatcher::kLongestWait);
  EXPECT_EQ(batcher.take(now).size(), 20u);
}

TEST(DiskChange, AFlushHandsOverWhatWaits) {
  ChangeBatcher batcher;
  batcher.add(event("sdc1"), Clock::time_point{});
  EXPECT_EQ(batcher.take(Clock::time_point{}, true).size(), 1u);
}

}  // namespace
}  // namespace vq::disks
