// Races between threads, kept in a binary of their own so that it can also
// run under ThreadSanitizer. Each test repeats a race many times; the
// outcome is checked every round, never timed.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <memory>
#include <thread>
#include <vector>

#include "platform/thread/address_wait.h"
#include "platform/wait/waitable_event.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "yybase/threading/sequenced_task_runner.h"
#include "yybase/threading/task.h"
#include "yybase/threading/thread_task_runner.h"
#include "yybase/threading/wait.h"

namespace YY::Base::Threading {
namespace {

using Memory::MakeRefPtr;
using Memory::RefPtr;

// Two threads that run one function each per round, released together.
class RacingPair {
 public:
  void Run(int rounds, const std::function<void(int)>& prepare, const std::function<void(int)>& first,
           const std::function<void(int)>& second, const std::function<void(int)>& check) {
    std::thread a([&] { Loop(rounds, first, 0); });
    std::thread b([&] { Loop(rounds, second, 1); });
    for (int round = 0; round < rounds; ++round) {
      prepare(round);
      done_.store(0);
      round_.store(round + 1);
      vq::platform::wake_by_address_all(round_);
      for (uint32_t seen; (seen = done_.load()) != 2;)
        (void)vq::platform::wait_on_address(done_, seen);
      check(round);
    }
    a.join();
    b.join();
  }

 private:
  void Loop(int rounds, const std::function<void(int)>& act, int) {
    for (int round = 0; round < rounds; ++round) {
      for (uint32_t seen; (seen = round_.load()) != static_cast<uint32_t>(round + 1);)
        (void)vq::platform::wait_on_address(round_, seen);
      act(round);
      done_.fetch_add(1);
      vq::platform::wake_by_address_all(done_);
    }
  }

  std::atomic<uint32_t> round_{0};
  std::atomic<uint32_t> done_{0};
};

class CountingHandler : public AsyncOperationCompletedHandler<int> {
 public:
  void OnCompleted(AsyncOperation<int>* op, AsyncStatus status) override {
    calls.fetch_add(1);
    seen_status = status;
    seen_code = op->GetErrorCode();
  }
  std::atomic<int> calls{0};
  AsyncStatus seen_status = AsyncStatus::Started;
  HRESULT seen_code = E_PENDING;
};

TEST(Race, CancelRacingCompletionHasExactlyOneWinnerAndOneCallPerHandler) {
  constexpr int kRounds = 20000;
  RefPtr<AsyncOperationImpl<int>> op;
  CountingHandler early[2];
  CountingHandler racing;
  std::atomic<bool> completed{false}, canceled{false};
  RacingPair pair;
  pair.Run(
      kRounds,
      [&](int) {
        op = MakeRefPtr<AsyncOperationImpl<int>>();
        for (CountingHandler& h : early)
          h.calls = 0;
        racing.calls = 0;
        op->AddCompletedHandler(&early[0]);
        op->AddCompletedHandler(&early[1]);
      },
      [&](int round) {
        completed = op->TrySetCompleted(round);
        op->AddCompletedHandler(&racing);  // before or after the outcome
      },
      [&](int) { canceled = op->Cancel(); },
      [&](int round) {
        ASSERT_NE(completed.load(), canceled.load()) << "round " << round;
        const AsyncStatus status = completed ? AsyncStatus::Completed : AsyncStatus::Canceled;
        ASSERT_EQ(op->GetStatus(), status);
        ASSERT_EQ(op->GetErrorCode(), completed ? S_OK : static_cast<HRESULT>(0x800704C7));
        for (CountingHandler* h : {&early[0], &early[1], &racing}) {
          ASSERT_EQ(h->calls.load(), 1) << "round " << round;
          ASSERT_EQ(h->seen_status, status);
          ASSERT_EQ(h->seen_code, op->GetErrorCode()) << "handlers see the final code";
        }
        CountingHandler late;
        op->AddCompletedHandler(&late);
        ASSERT_EQ(late.calls.load(), 1) << "a late handler runs at once";
        if (completed) {
          ASSERT_EQ(op->GetResults(), round);
        }
      });
}

TEST(Race, ContinuationsOfARacedOperationRunOnce) {
  constexpr int kRounds = 5000;
  RefPtr<AsyncOperationImpl<int>> op;
  Task<int> next;
  std::atomic<int> continuation_calls{0};
  RacingPair pair;
  pair.Run(
      kRounds,
      [&](int) {
        op = MakeRefPtr<AsyncOperationImpl<int>>();
        continuation_calls = 0;
        next = Task<int>(op).Then([&](int v) {
          ++continuation_calls;
          return v + 1;
        });
      },
      [&](int round) { op->TrySetCompleted(round); }, [&](int) { op->Cancel(); },
      [&](int round) {
        if (op->GetStatus() == AsyncStatus::Completed) {
          ASSERT_EQ(next.GetResults(), round + 1);
          ASSERT_EQ(continuation_calls.load(), 1);
        } else {
          ASSERT_EQ(next.GetStatus(), AsyncStatus::Error);
          ASSERT_EQ(next->GetErrorCode(), static_cast<HRESULT>(0x800704C7));
          ASSERT_EQ(continuation_calls.load(), 0);
        }
      });
}

TEST(Race, PostsFromTwoThreadsReachABusyOwnerInEachPostersOrder) {
  constexpr int kPosts = 1000;
  std::vector<int> seen[2];
  std::thread owner([&] {
    RefPtr<ThreadTaskRunnerProxyImpl> runner = ThreadTaskRunnerProxyImpl::CreateForCurrentThread();
    ASSERT_TRUE(runner);
    std::vector<std::thread> posters;
    for (int p = 0; p < 2; ++p) {
      posters.emplace_back([&, p] {
        for (int i = 0; i < kPosts; ++i)
          ASSERT_EQ(runner->PostTask([&, p, i] { seen[p].push_back(i); }), S_OK);
      });
    }
    std::thread finisher([&] {
      for (std::thread& t : posters)
        t.join();
      runner->PostTask([] { vq::win::post_quit_message(0); });
    });
    vq::win::MessageLoop().run();  // runs the tasks while they are being posted
    finisher.join();
    runner->CloseAndWait(0);
  });
  owner.join();
  for (const std::vector<int>& s : seen) {
    ASSERT_EQ(s.size(), static_cast<size_t>(kPosts));
    for (int i = 0; i < kPosts; ++i)
      ASSERT_EQ(s[i], i);
  }
}

TEST(Race, ASequencedRunnerNeverOverlapsItsTasks) {
  RefPtr<SequencedTaskRunner> runner = SequencedTaskRunner::Create(u"race");
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::vector<int> seen[4];
  std::vector<std::thread> posters;
  for (int p = 0; p < 4; ++p) {
    posters.emplace_back([&, p] {
      for (int i = 0; i < 500; ++i) {
        runner->PostTask([&, p, i] {
          if (inside.fetch_add(1) != 0)
            overlapped = true;
          seen[p].push_back(i);
          inside.fetch_sub(1);
        });
      }
    });
  }
  for (std::thread& t : posters)
    t.join();
  ASSERT_EQ(runner->CloseAndWait(INT64_MAX), S_OK);
  EXPECT_FALSE(overlapped);
  for (const std::vector<int>& s : seen) {
    ASSERT_EQ(s.size(), 500u);
    for (int i = 0; i < 500; ++i)
      ASSERT_EQ(s[i], i);
  }
}

TEST(Race, CancelingAWaitWhileItsHandleIsSignalled) {
  constexpr int kRounds = 1000;
  RefPtr<SequencedTaskRunner> runner = SequencedTaskRunner::Create(u"");
  // Every round keeps its own event and counter: a handler of an earlier
  // round may still be finishing on the runner.
  std::vector<std::unique_ptr<vq::platform::WaitableEvent>> events;
  std::shared_ptr<std::atomic<int>> calls;
  RefPtr<Wait> wait;
  RacingPair pair;
  pair.Run(
      kRounds,
      [&](int) {
        events.push_back(std::make_unique<vq::platform::WaitableEvent>(vq::platform::WaitableEvent::Reset::Auto));
        calls = std::make_shared<std::atomic<int>>(0);
        wait = runner->CreateWait(events.back()->handle(), INT64_MAX, [counter = calls](uint32_t) {
          ++*counter;
          return false;
        });
      },
      [&](int) { events.back()->set(); }, [&](int) { wait->Cancel(); },
      [&](int round) {
        // Whichever won, the wait ends: its code leaves E_PENDING.
        while (wait->GetErrorCode() == E_PENDING)
          (void)vq::platform::wait_on_address(wait->ErrorCodeWord(), E_PENDING);
        ASSERT_LE(calls->load(), 1) << "round " << round;
        if (calls->load() == 0) {
          ASSERT_EQ(wait->GetErrorCode(), static_cast<HRESULT>(0x800704C7));
        }
      });
  runner->CloseAndWait(INT64_MAX);
}

// The owner sees the work another thread posted and drops its runner at
// once: the posting thread must not still hold the runner then, or the
// runner would outlive its owner (and end on that thread), and the owner
// thread could not make a new one.
TEST(Race, AThreadRunnerEndsWithItsOwnersLastReferenceAfterWorkPostedFromElsewhere) {
  constexpr int kRounds = 300;
  // Each path arms work for the owner's runner and returns what another
  // thread does to set it off.
  using Fire = std::function<void()>;
  struct Path {
    const char* name;
    std::function<Fire(std::atomic<bool>& ran)> arm;
  } paths[] = {
      {"continuation of an operation completed elsewhere",
       [](std::atomic<bool>& ran) -> Fire {
         auto op = MakeRefPtr<AsyncOperationImpl<int>>();
         Task<int>(op).Then([&ran](int) {
           ran = true;
           return 0;
         });
         return [op] { op->TrySetCompleted(1); };
       }},
      {"handle wait signalled elsewhere",
       [](std::atomic<bool>& ran) -> Fire {
         auto event = std::make_shared<vq::platform::WaitableEvent>(vq::platform::WaitableEvent::Reset::Auto);
         RefPtr<Wait> wait = TaskRunner::GetCurrent()->CreateWait(event->handle(), INT64_MAX, [&ran](uint32_t) {
           ran = true;
           return false;
         });
         return [event, wait] { event->set(); };
       }},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    for (int round = 0; round < kRounds; ++round) {
      RefPtr<ThreadTaskRunnerProxyImpl> runner = ThreadTaskRunnerProxyImpl::CreateForCurrentThread();
      ASSERT_TRUE(runner) << "round " << round << ": the last round's runner is still alive";
      Memory::WeakPtr<TaskRunner> weak(runner);
      std::atomic<bool> ran{false};
      const Fire fire = path.arm(ran);  // keeps what it fires alive for the round
      std::thread other(fire);
      vq::win::Msg m;
      while (!ran && vq::win::get_message(&m, vq::win::Hwnd{}, 0, 0) > 0)
        vq::win::dispatch_message(&m);
      runner.Reset();
      const bool outlived = static_cast<bool>(weak.Lock());
      other.join();
      ASSERT_FALSE(outlived) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace YY::Base::Threading
