#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/window/errors.h"
#include "platform/window/message_loop.h"
#include "platform/window/paint.h"
#include "platform/window/window_test_support.h"
#include "platform/window/window_timer.h"

namespace vq::win::testing {
namespace {

using MessageQueueTest = DesktopTest;

std::vector<uint32_t> drain(Hwnd filter = Hwnd{}) {
  std::vector<uint32_t> ids;
  Msg msg;
  while (peek_message(&msg, filter, 0, 0, PM_REMOVE)) {
    ids.push_back(msg.message);
    if (msg.message == WM_QUIT)
      break;
    dispatch_message(&msg);
  }
  return ids;
}

TEST_F(MessageQueueTest, QuitArrivesAfterPostedMessages) {
  const Hwnd w = popup({0, 0, 10, 10});
  drain();
  post_quit_message(7);
  ASSERT_TRUE(post_message(w, WM_USER + 1, 0, 0));
  ASSERT_TRUE(post_message(Hwnd{}, WM_USER + 2, 0, 0));
  Msg msg;
  ASSERT_EQ(get_message(&msg, Hwnd{}, 0, 0), 1);
  EXPECT_EQ(msg.message, WM_USER + 1);
  EXPECT_EQ(msg.hwnd, w);
  ASSERT_EQ(get_message(&msg, Hwnd{}, 0, 0), 1);
  EXPECT_EQ(msg.message, WM_USER + 2);
  EXPECT_FALSE(msg.hwnd);
  ASSERT_EQ(get_message(&msg, Hwnd{}, 0, 0), 0);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wparam, 7u);
  EXPECT_FALSE(peek_message(&msg, Hwnd{}, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, DeliversPostedThenPaintThenTimersThenQuit) {
  const Hwnd w = popup({0, 0, 10, 10});
  drain();
  post_quit_message(0);
  set_timer(w, 1, 10, nullptr);
  desk_.advance(std::chrono::milliseconds(10));
  invalidate_rect(w, nullptr, false);
  post_message(w, WM_USER, 0, 0);
  EXPECT_EQ(drain(), (std::vector<uint32_t>{WM_USER, WM_PAINT, WM_TIMER, WM_QUIT}));
}

TEST_F(MessageQueueTest, PeekFiltersByWindowAndRangeAndCanLeaveTheMessage) {
  const Hwnd a = popup({0, 0, 10, 10});
  const Hwnd b = popup({20, 0, 30, 10});
  drain();
  post_message(a, WM_USER + 1, 0, 0);
  post_message(b, WM_USER + 2, 0, 0);
  post_message(a, WM_APP, 0, 0);
  Msg msg;
  ASSERT_TRUE(peek_message(&msg, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER + 2);
  ASSERT_TRUE(peek_message(&msg, Hwnd{}, WM_APP, WM_APP, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_APP);
  EXPECT_FALSE(peek_message(&msg, a, WM_APP, WM_APP + 10, PM_REMOVE));
  EXPECT_EQ(drain(), (std::vector<uint32_t>{WM_USER + 1, WM_USER + 2}));
}

TEST_F(MessageQueueTest, StaleTargetsFail) {
  const Hwnd w = popup({0, 0, 10, 10});
  ASSERT_TRUE(destroy_window(w));
  EXPECT_FALSE(post_message(w, WM_USER, 0, 0));
  EXPECT_EQ(get_last_error(), ERROR_INVALID_WINDOW_HANDLE);
  Msg msg;
  EXPECT_EQ(get_message(&msg, w, 0, 0), -1);
  EXPECT_FALSE(post_thread_message(0x7FFFFFF0, WM_USER, 0, 0));
  EXPECT_EQ(get_last_error(), ERROR_INVALID_THREAD_ID);
}

TEST_F(MessageQueueTest, TranslatePutsTheCharacterRightBehindItsKey) {
  const Hwnd w = popup({0, 0, 10, 10});
  desk_.pump_until_idle();
  ASSERT_EQ(get_focus(), w);
  desk_.key_down(VK_SHIFT);
  desk_.key_down('A');
  post_message(w, WM_USER, 0, 0);
  script_.clear();
  desk_.pump_until_idle();
  const auto log = script_.only({WM_KEYDOWN, WM_CHAR, WM_USER}, w);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].wparam, VK_SHIFT);
  EXPECT_EQ(log[1].message, WM_KEYDOWN);
  EXPECT_EQ(log[2].message, WM_CHAR);
  EXPECT_EQ(log[2].wparam, static_cast<WParam>(u'A'));
  EXPECT_EQ(log[3].message, WM_USER);
}

// The UI queue drains only when the loop goes idle after an idle-triggering
// message, never because something was posted to it.
TEST_F(MessageQueueTest, IdleHooksRunAfterIdleTriggeringMessagesOnly) {
  const Hwnd w = popup({0, 0, 100, 100});
  int runs = 0;
  add_idle_hook([&] {
    ++runs;
    return false;
  });
  desk_.pump_until_idle();
  const int after_start = runs;
  EXPECT_GE(after_start, 1);

  desk_.pump_until_idle();
  EXPECT_EQ(runs, after_start) << "nothing arrived";
  desk_.mouse_move({5, 5});
  desk_.pump_until_idle();
  EXPECT_EQ(runs, after_start) << "mouse moves do not trigger idle handling";
  invalidate_rect(w, nullptr, false);
  desk_.pump_until_idle();
  EXPECT_EQ(runs, after_start) << "nor does painting";
  post_message(w, WM_USER, 0, 0);
  desk_.pump_until_idle();
  EXPECT_EQ(runs, after_start + 1);
}

TEST_F(MessageQueueTest, IdleHookAskingAgainRunsUntilWorkArrives) {
  popup({0, 0, 10, 10});
  int calls = 0;
  const uint64_t id = add_idle_hook([&] {
    ++calls;
    if (calls == 3)
      post_message(Hwnd{}, WM_USER, 0, 0);
    return calls < 3;
  });
  desk_.pump_until_idle();
  EXPECT_EQ(calls, 4) << "three asks, then one more run after the posted message";
  remove_idle_hook(id);
  post_message(Hwnd{}, WM_USER, 0, 0);
  desk_.pump_until_idle();
  EXPECT_EQ(calls, 4);
}

// A hook that runs a loop of its own (a progress box opened from queued UI
// work) handles messages there; the idle turn they ask for still comes.
TEST_F(MessageQueueTest, MessagesHandledInALoopInsideAHookGetTheirIdleTurn) {
  const Hwnd w = popup({0, 0, 10, 10});
  bool nested_done = false;
  int later_runs = 0;
  add_idle_hook([&] {
    if (!nested_done) {
      nested_done = true;
      post_message(w, WM_USER, 0, 0);
      MessageLoop{}.run_until([](const Msg* msg) { return msg != nullptr && msg->message == WM_USER; });
    }
    return false;
  });
  add_idle_hook([&] {
    if (nested_done)
      ++later_runs;
    return false;
  });
  desk_.pump_until_idle();
  EXPECT_EQ(later_runs, 2) << "the hooks run again after the message the inner loop handled";
}

TEST_F(MessageQueueTest, MessageLoopReturnsTheQuitCode) {
  const Hwnd w = popup({0, 0, 10, 10});
  script_.on(WM_USER, [](Hwnd, WParam, LParam) {
    post_quit_message(42);
    return 0;
  });
  post_message(w, WM_USER, 0, 0);
  EXPECT_EQ(MessageLoop{}.run(), 42);
}

// A nested loop ends when its condition holds after a message (or before
// it would wait), or at a WM_QUIT, whose code it hands back.
TEST_F(MessageQueueTest, NestedLoopEndsOnItsConditionOrAtQuit) {
  const Hwnd w = popup({0, 0, 10, 10});
  desk_.pump_until_idle();
  int handled = 0;
  script_.on(WM_USER, [&](Hwnd, WParam wparam, LParam) {
    ++handled;
    if (wparam == 1)
      post_quit_message(5);
    return 0;
  });
  post_message(w, WM_USER, 0, 0);
  post_message(w, WM_USER, 2, 0);
  post_message(w, WM_USER, 0, 0);
  EXPECT_EQ(MessageLoop{}.run_until([](const Msg* m) { return m && m->message == WM_USER && m->wparam == 2; }),
            std::nullopt);
  EXPECT_EQ(handled, 2) << "the third message waits for the loop below";
  EXPECT_EQ(MessageLoop{}.run_until([&](const Msg* m) { return !m && handled == 3; }), std::nullopt)
      << "the queue is empty: the loop asks before it waits";
  post_message(w, WM_USER, 1, 0);
  EXPECT_EQ(MessageLoop{}.run_until([](const Msg*) { return false; }), 5);
  EXPECT_EQ(handled, 4);
}

}  // namespace
}  // namespace vq::win::testing

namespace vq::win::testing {
namespace {

// Polls the descriptors of a prepared wait for at most `limit_ms`; true when
// one was readable.
bool outside_wait(const MessageLoop::Wait& wait, int limit_ms) {
  std::vector<pollfd> fds;
  for (int fd : wait.descriptors)
    fds.push_back(pollfd{fd, POLLIN, 0});
  const int timeout = wait.timeout_ms < 0 ? limit_ms : std::min(wait.timeout_ms, limit_ms);
  return ::poll(fds.data(), fds.size(), timeout) > 0;
}

TEST_F(MessageQueueTest, AnOutsideLoopWaitsOnTheQueueAndDispatchesWhatWokeIt) {
  const Hwnd w = popup({0, 0, 10, 10});
  std::vector<uint32_t> seen;
  script_.on(WM_USER + 1, [&](Hwnd, WParam wparam, LParam) {
    seen.push_back(static_cast<uint32_t>(wparam));
    return 0;
  });
  MessageLoop loop;
  EXPECT_EQ(loop.dispatch_ready(), std::nullopt);

  MessageLoop::Wait wait = MessageLoop::prepare_wait();
  ASSERT_FALSE(wait.descriptors.empty());
  EXPECT_EQ(wait.timeout_ms, -1) << "under the manual clock only an advance moves time";
  EXPECT_FALSE(outside_wait(wait, 0)) << "nothing is due";

  std::thread([w] { post_message(w, WM_USER + 1, 7, 0); }).join();
  ASSERT_TRUE(outside_wait(MessageLoop::prepare_wait(), 5000)) << "the post from another thread wakes the wait";
  EXPECT_EQ(loop.dispatch_ready(), std::nullopt);
  EXPECT_EQ(seen, std::vector<uint32_t>{7});
  EXPECT_FALSE(outside_wait(MessageLoop::prepare_wait(), 0)) << "dispatching cleared the wake-up";

  set_timer(w, 1, 10, nullptr);
  desk_.advance(std::chrono::milliseconds(10));
  ASSERT_TRUE(outside_wait(MessageLoop::prepare_wait(), 5000)) << "an advance wakes the queue";
  post_quit_message(9);
  EXPECT_EQ(loop.dispatch_ready(), 9);
}

TEST(MessageLoopWaitTest, TheTimeOutIsTheNextTimerOnTheSystemClock) {
  HeadlessConfig config;
  config.manual_clock = false;
  HeadlessDesktop desk(config);
  EXPECT_EQ(MessageLoop::prepare_wait().timeout_ms, -1);
  const uintptr_t timer = set_timer(Hwnd{}, 0, 60'000, nullptr);
  ASSERT_NE(timer, 0u);
  const int timeout = MessageLoop::prepare_wait().timeout_ms;
  EXPECT_GT(timeout, 50'000);
  EXPECT_LE(timeout, 60'000);
  kill_timer(Hwnd{}, timer);
  EXPECT_EQ(MessageLoop::prepare_wait().timeout_ms, -1);
}

}  // namespace
}  // namespace vq::win::testing
