#include "platform/wait/wait_handle.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/wait/process_handle.h"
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

TEST(WaitHandle, InvalidOrClosedDescriptorsFail) {
  EXPECT_EQ(wait_for_single_object(WaitHandle{}, kNow), WAIT_FAILED);
  EXPECT_EQ(wait_for_single_object(WaitHandle{1 << 20, false}, kNow), WAIT_FAILED);
}

TEST(ProcessHandle, IsSignalledOnceTheProcessEnds) {
  // cat runs until its input closes, so the test decides when it ends.
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, input[1]);
  pid_t pid = 0;
  char arg0[] = "cat";
  char* argv[] = {arg0, nullptr};
  ASSERT_EQ(posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);

  ProcessHandle process = ProcessHandle::open(pid);
  ASSERT_TRUE(process.valid());
  EXPECT_EQ(wait_for_single_object(process.handle(), kNow), WAIT_TIMEOUT);
  ::close(input[1]);
  EXPECT_EQ(wait_for_single_object(process.handle(), std::nullopt), WAIT_OBJECT_0);
  EXPECT_EQ(wait_for_single_object(process.handle(), kNow), WAIT_OBJECT_0) << "an ended process stays signalled";
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
}

}  // namespace
}  // namespace vq::platform
