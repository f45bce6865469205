// Threads talking to windows: real threads, synchronised by latches and by
// the messages themselves, never by timing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/window/errors.h"
#include "platform/window/message_loop.h"
#include "platform/window/window_system.h"
#include "platform/window/window_test_support.h"

namespace vq::win::testing {
namespace {

using CrossThreadTest = DesktopTest;

constexpr uint32_t kQuestion = WM_USER + 1;
constexpr uint32_t kDone = WM_USER + 2;

// Runs the calling thread's loop until a message with this id is dispatched.
void pump_until(uint32_t id) {
  Msg msg;
  while (get_message(&msg, Hwnd{}, 0, 0) > 0) {
    dispatch_message(&msg);
    if (msg.message == id)
      return;
  }
}

TEST_F(CrossThreadTest, WorkerSendReturnsTheUiThreadsResultWhileItWaits) {
  const Hwnd w = popup({0, 0, 10, 10});
  desk_.pump_until_idle();
  const uint32_t ui_thread = get_current_thread_id();
  std::atomic<uint32_t> served_on{0};
  script_.on(kQuestion, [&](Hwnd, WParam wparam, LParam) {
    served_on = get_current_thread_id();
    return static_cast<LResult>(wparam * 2);
  });
  LResult answer = 0;
  std::thread worker([&] {
    answer = send_message(w, kQuestion, 21, 0);
    post_message(w, kDone, 0, 0);
  });
  pump_until(kDone);  // blocks in get_message; the send is served inside it
  worker.join();
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(served_on.load(), ui_thread);
  // Sent messages are handled, never returned by get_message.
  EXPECT_EQ(script_.ids({kQuestion}).size(), 1u);
}

TEST_F(CrossThreadTest, SendsBetweenTwoThreadsNestWithoutDeadlock) {
  const Hwnd ui_window = popup({0, 0, 10, 10});
  desk_.pump_until_idle();
  std::latch ready(1);
  Hwnd worker_window;
  LResult result = 0;
  std::thread worker([&] {
    worker_window = create_window_ex(0, kTestClass, u"", WS_POPUP, 0, 0, 1, 1, Hwnd{}, 0, nullptr);
    ready.count_down();
    // The UI window's answer needs this thread's window: it is served while
    // this thread waits for the UI thread.
    result = send_message(ui_window, kQuestion, 0, 0);
    destroy_window(worker_window);
    post_message(ui_window, kDone, 0, 0);
  });
  ready.wait();
  script_.on(kQuestion, [&](Hwnd hwnd, WParam, LParam) -> std::optional<LResult> {
    if (hwnd == ui_window)
      return send_message(worker_window, kQuestion, 0, 0) + 1;
    return 10;
  });
  pump_until(kDone);
  worker.join();
  EXPECT_EQ(result, 11);
}

// A send waits in the target thread's inbox; the target window then dies
// before its thread looks.
TEST_F(CrossThreadTest, SendReturnsZeroWhenTheTargetDiesFirst) {
  struct Case {
    const char* name;
    bool thread_exits;  // the whole thread ends, or only the window is destroyed
  } cases[] = {{"window destroyed", false}, {"thread ends", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::latch created(1);
    std::latch go(1);
    Hwnd target;
    std::thread owner([&] {
      target = create_window_ex(0, kTestClass, u"", WS_POPUP, 0, 0, 1, 1, Hwnd{}, 0, nullptr);
      created.count_down();
      go.wait();
      if (c.thread_exits)
        return;
      destroy_window(target);
      MessageLoop{}.run_until_idle();
    });
    created.wait();
    std::atomic<LResult> result{-1};
    std::thread sender([&] { result = send_message(target, kQuestion, 0, 0); });
    // Wait until the send is queued, by watching the target's inbox.
    for (;;) {
      auto held = detail::lock();
      const detail::WindowRecord* w = detail::find_locked(target);
      if (w && !w->queue->inbox.empty())
        break;
      held.unlock();
      std::this_thread::yield();
    }
    go.count_down();
    sender.join();
    owner.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(is_window(target));
  }
  EXPECT_TRUE(script_.ids({kQuestion}).empty());
}

TEST_F(CrossThreadTest, PostingFromEightThreadsLosesAndReordersNothingPerSender) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 2000;
  const Hwnd w = popup({0, 0, 10, 10});
  desk_.pump_until_idle();
  std::latch start(kThreads);
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < kPerThread; ++i)
        ASSERT_TRUE(post_message(w, kQuestion, t, i));
    });
  }
  std::vector<int> next(kThreads, 0);
  int received = 0;
  Msg msg;
  while (received < kThreads * kPerThread && get_message(&msg, Hwnd{}, 0, 0) > 0) {
    if (msg.message != kQuestion)
      continue;
    const auto sender = static_cast<size_t>(msg.wparam);
    ASSERT_LT(sender, next.size());
    ASSERT_EQ(msg.lparam, next[sender]) << "sender " << sender;
    ++next[sender];
    ++received;
  }
  for (auto& s : senders)
    s.join();
  EXPECT_EQ(received, kThreads * kPerThread);
}

// Each poster waits for its message to be received before it posts the
// next, so a lost wake-up leaves the waiter asleep with a message queued:
// the poster's deadline then fails the test and wakes the waiter by hand.
// Several posters race each other and the waiter's clearing of its wake-up.
TEST_F(CrossThreadTest, NoWakeUpIsLostWhilePostersRaceTheWaiter) {
  constexpr int kPosters = 4;
  constexpr int kRounds = 5000;
  constexpr uint32_t kRescue = WM_USER + 3;
  const Hwnd w = popup({0, 0, 10, 10});
  desk_.pump_until_idle();
  const std::shared_ptr<detail::ThreadQueue> waiter = detail::current_queue();
  std::mutex mu;
  std::condition_variable received_cv;
  std::vector<int> received(kPosters, 0);
  std::atomic<bool> lost{false};
  std::latch start(kPosters);
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&, p] {
      start.arrive_and_wait();
      for (int i = 0; i < kRounds && !lost; ++i) {
        const bool posted = post_message(w, kQuestion, p, i);
        std::unique_lock lock(mu);
        if (!posted || !received_cv.wait_for(lock, std::chrono::seconds(10), [&] { return received[p] > i || lost; })) {
          ADD_FAILURE() << "poster " << p << (posted ? " waited 10 s for" : " could not post") << " message " << i;
          lost = true;
          post_message(w, kRescue, 0, 0);
          const uint64_t one = 1;  // past a skipped wake-up
          EXPECT_EQ(::write(waiter->wake_fd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
          return;
        }
      }
    });
  }
  int total = 0;
  Msg msg;
  while (total < kPosters * kRounds && get_message(&msg, Hwnd{}, 0, 0) > 0 && msg.message != kRescue) {
    if (msg.message != kQuestion)
      continue;
    ++total;
    std::lock_guard lock(mu);
    ++received[msg.wparam];
    received_cv.notify_all();
  }
  for (auto& p : posters)
    p.join();
  EXPECT_FALSE(lost);
  EXPECT_EQ(total, kPosters * kRounds);
}

TEST_F(CrossThreadTest, DestroyingAnotherThreadsWindowIsRefused) {
  const Hwnd w = popup({0, 0, 10, 10});
  bool destroyed = true;
  uint32_t error = 0;
  std::thread other([&] {
    destroyed = destroy_window(w);
    error = get_last_error();
  });
  other.join();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(is_window(w));
}

}  // namespace
}  // namespace vq::win::testing
