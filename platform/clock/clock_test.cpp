#include "platform/clock/clock.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/clock/wait_deadline_test_support.h"
#include "platform/thread/event.h"
#include "platform/thread/thread.h"

namespace vq::platform {
namespace {

using std::chrono::milliseconds;
using testing::kWaitDeadline;

// A clock whose reads stay open until the test lets them end.
class HeldClock final : public Clock {
 public:
  Nanos now() const override {
    entered.set();
    (void)released.wait_for(kWaitDeadline);
    return Nanos{7};
  }
  bool is_manual() const override { return true; }

  mutable ManualResetEvent entered;
  mutable ManualResetEvent released;
};

// A thread of the layer (a timer's, the waiter's) may be inside a read as a
// test puts the system clock back and frees its own.
TEST(Clock, ReplacingAClockWaitsForTheReadsOfItInProgress) {
  auto held = std::make_unique<HeldClock>();
  set_clock(held.get());
  Nanos seen{};
  Thread reader("Clock Reader", [&seen] { seen = current_clock().now(); });
  ASSERT_TRUE(held->entered.wait_for(kWaitDeadline)) << "waited for the read to begin";
  ManualResetEvent replaced;
  Thread replacer("Clock Replacer", [&replaced] {
    set_clock(nullptr);
    replaced.set();
  });
  EXPECT_FALSE(replaced.wait_for(milliseconds(50))) << "replaced while a read of the clock was open";
  held->released.set();
  EXPECT_TRUE(replaced.wait_for(kWaitDeadline)) << "waited for the replacement";
  replacer.join();
  reader.join();
  held.reset();
  EXPECT_EQ(seen, Nanos{7});
  EXPECT_FALSE(current_clock().is_manual()) << "the system clock is back";
}

}  // namespace
}  // namespace vq::platform
