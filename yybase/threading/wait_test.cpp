#include "yybase/threading/wait.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>
#include <vector>

#include "platform/wait/process_handle.h"
#include "platform/wait/test_child_process.h"
#include "platform/wait/waitable_event.h"
#include "yybase/threading/thread_runner_fixture.h"

namespace YY::Base::Threading {
namespace {

using Memory::RefPtr;
using vq::platform::WaitableEvent;

constexpr int64_t kMs = 10'000;

class WaitTest : public testing::ThreadRunnerFixture {
 protected:
  // Records each call and whether it came on the runner's thread.
  std::function<bool(uint32_t)> Recorder(bool again) {
    return [this, again](uint32_t result) {
      results_.push_back(result);
      on_owner_ = on_owner_ && std::this_thread::get_id() == owner_;
      return again;
    };
  }

  std::vector<uint32_t> results_;
  std::thread::id owner_ = std::this_thread::get_id();
  bool on_owner_ = true;
};

TEST_F(WaitTest, AZeroTimeOutPollsOnceOnTheRunner) {
  struct Case {
    const char* name;
    bool signalled;
    uint32_t expected;
  } cases[] = {{"unsignalled times out", false, 258}, {"signalled", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    results_.clear();
    WaitableEvent event(WaitableEvent::Reset::Manual, c.signalled);
    RefPtr<Wait> wait = runner_->CreateWait(event.handle(), 0, Recorder(false));
    ASSERT_TRUE(wait);
    EXPECT_TRUE(results_.empty()) << "the handler runs on the runner, not inside CreateWait";
    Pump();
    EXPECT_EQ(results_, std::vector<uint32_t>{c.expected});
  }
  EXPECT_TRUE(on_owner_);
}

TEST_F(WaitTest, ARepeatingWaitFiresOnEachSignalUntilItsHandlerSaysNo) {
  WaitableEvent event(WaitableEvent::Reset::Auto);
  int calls = 0;
  RefPtr<Wait> wait = runner_->CreateWait(event.handle(), INT64_MAX, [&](uint32_t result) {
    results_.push_back(result);
    return ++calls < 3;
  });
  for (int i = 1; i <= 3; ++i) {
    event.set();
    PumpUntil([&] { return calls == i; });
  }
  EXPECT_EQ(results_, (std::vector<uint32_t>{0, 0, 0}));
  event.set();
  Pump();
  EXPECT_EQ(vq::platform::wait_for_single_object(event.handle(), std::chrono::milliseconds(0)), 0u)
      << "nobody waits any more, so the signal is still there";
  EXPECT_EQ(calls, 3);
}

TEST_F(WaitTest, TimeOutsFollowTheClock) {
  WaitableEvent event(WaitableEvent::Reset::Auto);
  RefPtr<Wait> wait = runner_->CreateWait(event.handle(), 50 * kMs, Recorder(true));
  Advance(49);
  EXPECT_TRUE(results_.empty());
  // The time-out is seen on the waiter thread, which posts it back: wait for it.
  Advance(1);
  PumpUntil([&] { return !results_.empty(); });
  EXPECT_EQ(results_, std::vector<uint32_t>{258});
  Advance(50);
  PumpUntil([&] { return results_.size() >= 2; });
  EXPECT_EQ(results_, (std::vector<uint32_t>{258, 258})) << "armed again with a fresh deadline";
  EXPECT_TRUE(wait->Cancel());
}

TEST_F(WaitTest, ACanceledWaitLetsGoOfItsHandle) {
  WaitableEvent event(WaitableEvent::Reset::Auto);
  RefPtr<Wait> wait = runner_->CreateWait(event.handle(), INT64_MAX, Recorder(true));
  EXPECT_TRUE(wait->Cancel());
  EXPECT_EQ(wait->GetErrorCode(), static_cast<HRESULT>(0x800704C7));
  event.set();
  Pump();
  EXPECT_EQ(vq::platform::wait_for_single_object(event.handle(), std::chrono::milliseconds(0)), 0u);
  EXPECT_TRUE(results_.empty());
}

TEST_F(WaitTest, BadArgumentsGiveNoWait) {
  EXPECT_FALSE(runner_->CreateWait(vq::platform::WaitHandle{}, 0, Recorder(false)));
  WaitableEvent event(WaitableEvent::Reset::Auto);
  EXPECT_FALSE(runner_->CreateWait(event.handle(), 0, nullptr));
}

TEST_F(WaitTest, AProcessWaitFiresWhenTheProcessEnds) {
  vq::platform::TestChildProcess child;
  ASSERT_NE(child.pid(), 0);
  vq::platform::ProcessHandle process = vq::platform::ProcessHandle::open(child.pid());
  ASSERT_TRUE(process.valid());
  RefPtr<Wait> wait = runner_->CreateWait(process.handle(), INT64_MAX, Recorder(false));
  Pump();
  EXPECT_TRUE(results_.empty());
  child.end();
  PumpUntil([&] { return !results_.empty(); });
  EXPECT_EQ(results_, std::vector<uint32_t>{0});
  EXPECT_TRUE(on_owner_);
}

}  // namespace
}  // namespace YY::Base::Threading
