#include "platform/wait/wait_handle.h"

#include <gtest/gtest.h>

#include "platform/wait/process_handle.h"
#include "platform/wait/test_child_process.h"
#include "platform/wait/waitable_event.h"

namespace vq::platform {
namespace {

constexpr std::chrono::milliseconds kNow{0};

TEST(WaitableEvent, AutoResetReleasesOneWaitPerSignal) {
  WaitableEvent event(WaitableEvent::Reset::Auto);
  ASSERT_TRUE(event.valid());
  EXPECT_EQ(wait_for_single_object(event.handle(), kNow), WAIT_TIMEOUT);
  event.set();
  event.set();  // signals do not add up
  EXPECT_EQ(wait_for_single_object(event.handle(), kNow), WAIT_OBJECT_0);
  EXPECT_EQ(wait_for_single_object(event.handle(), kNow), WAIT_TIMEOUT);
}

TEST(WaitableEvent, ManualResetStaysSetUntilReset) {
  WaitableEvent event(WaitableEvent::Reset::Manual, /*initially_set=*/true);
  EXPECT_EQ(wait_for_single_object(event.handle(), kNow), WAIT_OBJECT_0);
  EXPECT_EQ(wait_for_single_object(event.handle(), std::nullopt), WAIT_OBJECT_0);
  event.reset();
  EXPECT_EQ(wait_for_single_object(event.handle(), kNow), WAIT_TIMEOUT);
}

TEST(WaitForReadable, TellsWhichDescriptorsAreReady) {
  using Reset = WaitableEvent::Reset;
  WaitableEvent a(Reset::Manual), b(Reset::Manual), c(Reset::Manual);
  b.set();
  const int fds[] = {a.handle().fd, b.handle().fd, c.handle().fd};
  Result<std::vector<bool>> ready = wait_for_readable(fds);
  ASSERT_TRUE(ready.ok()) << ready.error().message;
  EXPECT_EQ(*ready, (std::vector<bool>{false, true, false}));
  a.set();
  c.set();
  ready = wait_for_readable(fds);
  ASSERT_TRUE(ready.ok());
  EXPECT_EQ(*ready, (std::vector<bool>{true, true, true}));
  const int closed[] = {1 << 20};
  ready = wait_for_readable(closed);
  ASSERT_TRUE(ready.ok()) << "a closed descriptor is ready at once, as failed";
  EXPECT_EQ(*ready, std::vector<bool>{true});
}

TEST(WaitHandle, InvalidOrClosedDescriptorsFail) {
  EXPECT_EQ(wait_for_single_object(WaitHandle{}, kNow), WAIT_FAILED);
  EXPECT_EQ(wait_for_single_object(WaitHandle{1 << 20, false}, kNow), WAIT_FAILED);
}

TEST(ProcessHandle, IsSignalledOnceTheProcessEnds) {
  TestChildProcess child;
  ASSERT_NE(child.pid(), 0);
  ProcessHandle process = ProcessHandle::open(child.pid());
  ASSERT_TRUE(process.valid());
  EXPECT_EQ(wait_for_single_object(process.handle(), kNow), WAIT_TIMEOUT);
  child.end();
  EXPECT_EQ(wait_for_single_object(process.handle(), std::nullopt), WAIT_OBJECT_0);
  EXPECT_EQ(wait_for_single_object(process.handle(), kNow), WAIT_OBJECT_0) << "an ended process stays signalled";
  EXPECT_TRUE(child.reap());
}

TEST(ProcessHandle, KillEndsTheProcessUntilItIsReaped) {
  TestChildProcess child;
  ASSERT_NE(child.pid(), 0);
  ProcessHandle process = ProcessHandle::open(child.pid());
  ASSERT_TRUE(process.valid());
  EXPECT_TRUE(process.kill());
  EXPECT_EQ(wait_for_single_object(process.handle(), std::nullopt), WAIT_OBJECT_0);
  EXPECT_TRUE(child.reap());
  EXPECT_FALSE(process.kill()) << "a reaped process takes no signal";
  EXPECT_FALSE(ProcessHandle().kill());
}

}  // namespace
}  // namespace vq::platform
