#include "platform/wait/poll_waiter.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include <atomic>
#include <thread>

#include "platform/clock/scoped_manual_clock.h"
#include "platform/clock/wait_deadline_test_support.h"
#include "platform/fd/unique_fd.h"
#include "platform/thread/event.h"
#include "platform/thread/thread_name.h"
#include "platform/wait/waitable_event.h"

namespace vq::platform {
namespace {

using std::chrono::milliseconds;

struct Record {
  std::atomic<int> calls{0};
  WaitOutcome outcome = WaitOutcome::Failed;
  std::thread::id thread;
  std::string thread_name;
  short revents = 0;
  ManualResetEvent done;
  std::atomic<int> returned{0};

  // A callback on the waiter thread may still be inside done.set() when the
  // test has seen it; the record outlives every callback that began.
  ~Record() {
    while (returned.load() != calls.load())
      std::this_thread::yield();
  }

  WaitCallback callback() {
    return [this](WaitOutcome o, short seen) {
      outcome = o;
      revents = seen;
      thread = std::this_thread::get_id();
      thread_name = current_thread_name();
      ++calls;
      done.set();
      ++returned;
    };
  }
};

class PollWaiterTest : public ::testing::Test {
 protected:
  Nanos in(milliseconds ms) const { return clock_.now() + ms; }

  vq::platform::ScopedManualClock clock_{Nanos{1'000'000'000}};
};

TEST_F(PollWaiterTest, SignalsArriveOnTheWaiterThread) {
  WaitableEvent event(WaitableEvent::Reset::Manual);
  Record r;
  ASSERT_NE(add_wait({event.handle(), POLLIN, std::nullopt}, r.callback()), 0u);
  event.set();
  r.done.wait();
  EXPECT_EQ(r.outcome, WaitOutcome::Signalled);
  EXPECT_EQ(r.thread_name, "Wait Thread");
}

TEST_F(PollWaiterTest, TimeOutsFireOnTheAdvancingThreadAtTheirDeadline) {
  WaitableEvent never(WaitableEvent::Reset::Auto);
  Record timer, wait;
  (void)add_wait({WaitHandle{}, POLLIN, in(milliseconds(30))}, timer.callback());
  (void)add_wait({never.handle(), POLLIN, in(milliseconds(50))}, wait.callback());
  clock_.advance(milliseconds(29));
  EXPECT_EQ(timer.calls, 0);
  clock_.advance(milliseconds(1));
  EXPECT_EQ(timer.calls, 1);
  EXPECT_EQ(timer.outcome, WaitOutcome::TimedOut);
  EXPECT_EQ(timer.thread, std::this_thread::get_id());
  clock_.advance(milliseconds(100));
  EXPECT_EQ(wait.calls, 1);
  EXPECT_EQ(wait.outcome, WaitOutcome::TimedOut);
  EXPECT_EQ(timer.calls, 1) << "a registration fires once";
}

TEST_F(PollWaiterTest, ADeadlineAlreadyPassedTimesOutWithoutAnAdvance) {
  Record r;
  (void)add_wait({WaitHandle{}, POLLIN, in(milliseconds(0))}, r.callback());
  ASSERT_TRUE(r.done.wait_for(testing::kWaitDeadline)) << "waited for the time-out";
  EXPECT_EQ(r.outcome, WaitOutcome::TimedOut);
  EXPECT_EQ(r.thread_name, "Wait Thread");
}

TEST_F(PollWaiterTest, RemovedRegistrationsNeverFire) {
  Record r;
  const uint64_t id = add_wait({WaitHandle{}, POLLIN, in(milliseconds(10))}, r.callback());
  EXPECT_TRUE(remove_wait(id));
  EXPECT_FALSE(remove_wait(id));
  clock_.advance(milliseconds(20));
  EXPECT_EQ(r.calls, 0);

  const uint64_t fired = add_wait({WaitHandle{}, POLLIN, in(milliseconds(10))}, r.callback());
  clock_.advance(milliseconds(10));
  EXPECT_FALSE(remove_wait(fired)) << "too late once it fired";
  r.done.wait();  // it may be firing on the waiter thread
}

TEST_F(PollWaiterTest, OneAutoResetSignalReleasesOneOfTwoWaits) {
  WaitableEvent event(WaitableEvent::Reset::Auto);
  ManualResetEvent any;
  std::atomic<int> calls{0};
  auto callback = [&](WaitOutcome, short) {
    ++calls;
    any.set();
  };
  const uint64_t a = add_wait({event.handle(), POLLIN, std::nullopt}, callback);
  const uint64_t b = add_wait({event.handle(), POLLIN, std::nullopt}, callback);
  event.set();
  any.wait();
  EXPECT_NE(remove_wait(a), remove_wait(b)) << "exactly one is still waiting";
  EXPECT_EQ(calls, 1);
}

TEST_F(PollWaiterTest, BadRequestsAreRefusedAndClosedDescriptorsFail) {
  Record r;
  EXPECT_EQ(add_wait({WaitHandle{}, POLLIN, std::nullopt}, r.callback()), 0u);
  WaitableEvent event(WaitableEvent::Reset::Auto);
  EXPECT_EQ(add_wait({event.handle(), POLLIN, std::nullopt}, nullptr), 0u);
  (void)add_wait({WaitHandle{1 << 20, false}, POLLIN, std::nullopt}, r.callback());
  r.done.wait();
  EXPECT_EQ(r.outcome, WaitOutcome::Failed);
}

// Asynchronous transfers register a descriptor for the readiness they need
// and read the events they get.
TEST_F(PollWaiterTest, DescriptorsFireForTheReadinessTheyAskFor) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  UniqueFd ours(pair[0]), peer(pair[1]);
  Record readable, writable;
  // Two registrations on one descriptor, for different events.
  const uint64_t read_id = add_wait({WaitHandle{ours.get(), false}, POLLIN, std::nullopt}, readable.callback());
  (void)add_wait({WaitHandle{ours.get(), false}, POLLOUT, std::nullopt}, writable.callback());
  writable.done.wait();
  EXPECT_EQ(writable.outcome, WaitOutcome::Signalled);
  EXPECT_EQ(readable.calls, 0) << "nothing to read yet";
  ASSERT_EQ(::write(peer.get(), "x", 1), 1);
  readable.done.wait();
  EXPECT_EQ(readable.calls, 1);
  EXPECT_FALSE(remove_wait(read_id));

  // The peer going away counts for a reader, whatever it asked for.
  Record hung_up;
  char byte;
  ASSERT_EQ(::read(ours.get(), &byte, 1), 1);
  (void)add_wait({WaitHandle{ours.get(), false}, POLLIN, std::nullopt}, hung_up.callback());
  peer.reset();
  hung_up.done.wait();
  EXPECT_EQ(hung_up.outcome, WaitOutcome::Signalled);
  EXPECT_TRUE(hung_up.revents & POLLHUP);
}

TEST_F(PollWaiterTest, ARegularFileIsAlwaysReady) {
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  Record r;
  (void)add_wait({WaitHandle{::fileno(file), false}, POLLIN, std::nullopt}, r.callback());
  r.done.wait();
  EXPECT_EQ(r.outcome, WaitOutcome::Signalled);
  std::fclose(file);
}

}  // namespace
}  // namespace vq::platform
