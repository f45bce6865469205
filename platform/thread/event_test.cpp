#include "platform/thread/event.h"

#include <gtest/gtest.h>

#include <thread>

namespace vq::platform {
namespace {

TEST(ManualResetEvent, StaysSetForEveryWaiterUntilReset) {
  ManualResetEvent event;
  EXPECT_FALSE(event.wait_for(std::chrono::milliseconds(0)));
  std::thread first([&] { event.wait(); });
  std::thread second([&] { event.wait(); });
  event.set();
  first.join();
  second.join();
  EXPECT_TRUE(event.is_set());
  event.wait();  // a set event does not block
  event.reset();
  EXPECT_FALSE(event.wait_for(std::chrono::milliseconds(0)));
}

TEST(NamedEvent, SameNameIsTheSameEventWhileHeld) {
  auto waiter = open_named_event("WaitForDeepScan");
  auto signaller = open_named_event("WaitForDeepScan");
  EXPECT_EQ(waiter, signaller);
  EXPECT_NE(open_named_event("Other"), waiter);
  std::thread scan([waiter] { waiter->wait(); });
  signaller->set();
  signaller.reset();
  scan.join();
}

TEST(NamedEvent, NameIsFreedWithItsLastHolder) {
  auto first = open_named_event("Once");
  first->set();
  first.reset();
  // A signal given while nobody holds the event is not remembered.
  auto again = open_named_event("Once");
  EXPECT_FALSE(again->is_set());
}

}  // namespace
}  // namespace vq::platform
