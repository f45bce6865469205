// Test support: a thread runner on the test's own thread under a manual
// clock (starting at 1 000 ms), pumped by hand.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <source_location>

#include "platform/clock/scoped_manual_clock.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/pump_test_support.h"
#include "yybase/threading/thread_task_runner.h"

namespace YY::Base::Threading::testing {

class ThreadRunnerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    runner_ = ThreadTaskRunnerProxyImpl::CreateForCurrentThread();
    ASSERT_TRUE(runner_);
  }
  void TearDown() override {
    runner_.Reset();
    Pump();
  }

  // Runs what is due now, without waiting.
  static void Pump() { vq::win::MessageLoop().run_until_idle(); }
  // Also waits for work that other threads post, until `done` holds; after
  // a few seconds the test fails naming the waiting line.
  static void PumpUntil(const std::function<bool()>& done,
                        const std::source_location& where = std::source_location::current()) {
    Pump();
    vq::win::testing::PumpUntil(done, where);
  }
  int64_t NowMs() const { return clock_.now().count() / 1'000'000; }
  void Advance(int64_t ms) {
    clock_.advance(std::chrono::milliseconds(ms));
    Pump();
  }

  vq::platform::ScopedManualClock clock_{vq::platform::Nanos{1'000'000'000}};
  Memory::RefPtr<ThreadTaskRunnerProxyImpl> runner_;
};

}  // namespace YY::Base::Threading::testing
