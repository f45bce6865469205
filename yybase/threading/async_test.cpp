#include "yybase/threading/task.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/window/message_loop.h"
#include "yybase/threading/thread_task_runner.h"

namespace YY::Base::Threading {
namespace {

using Memory::MakeRefPtr;
using Memory::RefPtr;

constexpr HRESULT kCanceledCode = static_cast<HRESULT>(0x800704C7);

// Records every call; holds no reference on anything.
class RecordingHandler : public AsyncOperationCompletedHandler<int> {
 public:
  void OnCompleted(AsyncOperation<int>* op, AsyncStatus status) override {
    statuses.push_back(status);
    codes.push_back(op->GetErrorCode());
  }
  std::vector<AsyncStatus> statuses;
  std::vector<HRESULT> codes;
};

TEST(AsyncOperation, OneOutcomeWins) {
  struct Case {
    const char* name;
    std::function<void(AsyncOperationImpl<int>&, CancellationTokenSource&)> act;
    AsyncStatus status;
    HRESULT code;
  } cases[] = {
      {"completed", [](auto& op, auto&) { EXPECT_TRUE(op.TrySetCompleted(7)); }, AsyncStatus::Completed, S_OK},
      {"completing after a cancel loses",
       [](auto& op, auto&) {
         EXPECT_TRUE(op.Cancel());
         EXPECT_FALSE(op.TrySetCompleted(7));
       },
       AsyncStatus::Canceled, kCanceledCode},
      {"canceling after completion loses",
       [](auto& op, auto&) {
         EXPECT_TRUE(op.TrySetCompleted(7));
         EXPECT_FALSE(op.Cancel());
         EXPECT_FALSE(op.TrySetCompleted(8));
       },
       AsyncStatus::Completed, S_OK},
      {"an error of 0 is unexpected", [](auto& op, auto&) { EXPECT_TRUE(op.TrySetError(S_OK)); }, AsyncStatus::Error,
       E_UNEXPECTED},
      {"an error of E_PENDING is unexpected", [](auto& op, auto&) { EXPECT_TRUE(op.TrySetError(E_PENDING)); },
       AsyncStatus::Error, E_UNEXPECTED},
      {"a canceled token turns completion into cancellation",
       [](auto& op, auto& token) {
         token.Cancel();
         EXPECT_TRUE(op.TrySetCompleted(7));
       },
       AsyncStatus::Canceled, kCanceledCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto token = MakeRefPtr<CancellationTokenSource>();
    auto op = MakeRefPtr<AsyncOperationImpl<int>>(token);
    RecordingHandler handler;
    op->AddCompletedHandler(&handler);
    c.act(*op, *token);
    EXPECT_EQ(op->GetStatus(), c.status);
    EXPECT_EQ(op->GetErrorCode(), c.code);
    EXPECT_EQ(handler.statuses, std::vector<AsyncStatus>{c.status}) << "every handler runs exactly once";
    EXPECT_EQ(handler.codes, std::vector<HRESULT>{c.code}) << "after the code is final";
  }
}

TEST(AsyncOperation, AHandlerRegisteredAfterCompletionRunsAtOnce) {
  auto op = MakeRefPtr<AsyncOperationImpl<int>>();
  RecordingHandler early, late;
  op->AddCompletedHandler(&early);
  EXPECT_TRUE(early.statuses.empty());
  op->TrySetError(E_FAIL);
  op->AddCompletedHandler(&late);
  EXPECT_EQ(late.statuses, std::vector<AsyncStatus>{AsyncStatus::Error});
  EXPECT_EQ(late.codes, std::vector<HRESULT>{E_FAIL});
  EXPECT_EQ(early.statuses.size(), 1u);
}

TEST(AsyncOperation, WaitTaskOutcomes) {
  auto completed = MakeRefPtr<AsyncOperationImpl<int>>();
  completed->TrySetCompleted(42);
  EXPECT_EQ(completed->GetResults(), 42);

  auto canceled = MakeRefPtr<AsyncOperationImpl<int>>();
  canceled->Cancel();
  try {
    canceled->WaitTask();
    FAIL() << "no exception";
  } catch (const OperationCanceledException& e) {
    EXPECT_EQ(e.GetErrorMessage(), u"异步任务已经被取消。");
  }

  auto failed = MakeRefPtr<AsyncOperationImpl<int>>();
  failed->TrySetException(E_FAIL, std::make_exception_ptr(std::runtime_error("disk gone")));
  try {
    failed->GetResults();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "disk gone") << "the stored exception itself, not a YY::Base::Exception";
  }

  auto error = MakeRefPtr<AsyncOperationImpl<int>>();
  error->TrySetError(E_INVALIDARG);
  try {
    error->WaitTask();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetErrorCode(), E_INVALIDARG);
  }

  auto token = MakeRefPtr<CancellationTokenSource>();
  auto pending = MakeRefPtr<AsyncOperationImpl<int>>(token);
  token->Cancel();
  EXPECT_THROW(pending->WaitTask(), OperationCanceledException) << "a canceled token ends the wait at once";
}

TEST(Task, WaitTaskRethrowsWhatTheTaskThrew) {
  Task<int> task = RunAsync(nullptr, []() -> int { throw std::out_of_range("record 7"); });
  try {
    task.WaitTask();
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "record 7");
  }
  EXPECT_EQ(task.GetStatus(), AsyncStatus::Error);
  EXPECT_EQ(task->GetErrorCode(), E_FAIL);
  Task<int> ok = RunAsync(nullptr, [] { return 5; });
  EXPECT_EQ(ok.GetResults(), 5);
}

TEST(Task, AContinuationWithoutARunnerRunsOnTheCompletingThread) {
  auto op = MakeRefPtr<AsyncOperationImpl<int>>();
  std::thread::id ran_on;
  Task<int> next = Task<int>(op).Then([&](int v) {
    ran_on = std::this_thread::get_id();
    return v * 2;
  });
  std::thread::id completer;
  std::thread([&] {
    completer = std::this_thread::get_id();
    op->TrySetCompleted(21);
  }).join();
  EXPECT_EQ(next.GetResults(), 42);
  EXPECT_EQ(ran_on, completer);
}

TEST(Task, FailuresPassThroughThenAndOnErrorRecovers) {
  auto op = MakeRefPtr<AsyncOperationImpl<int>>();
  bool then_called = false;
  Task<int> then = Task<int>(op).Then([&](int v) {
    then_called = true;
    return v;
  });
  Task<int> recovered = then.OnError([](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::runtime_error&) {
      return -1;
    }
  });
  Task<int> passed = Task<int>(MakeRefPtr<AsyncOperationImpl<int>>()).OnError([](std::exception_ptr) { return 0; });
  op->TrySetException(E_FAIL, std::make_exception_ptr(std::runtime_error("lost")));
  EXPECT_FALSE(then_called);
  EXPECT_EQ(then.GetStatus(), AsyncStatus::Error);
  EXPECT_THROW(then.WaitTask(), std::runtime_error) << "the same exception travels on";
  EXPECT_EQ(recovered.GetResults(), -1);
  passed->Cancel();
  EXPECT_EQ(passed.GetStatus(), AsyncStatus::Canceled);

  auto fine = MakeRefPtr<AsyncOperationImpl<int>>();
  Task<int> untouched = Task<int>(fine).OnError([](std::exception_ptr) { return -1; });
  fine->TrySetCompleted(9);
  EXPECT_EQ(untouched.GetResults(), 9);
}

TEST(Task, ContinuationsRunOnTheRunnerThatCreatedThem) {
  RefPtr<ThreadTaskRunnerProxyImpl> runner = ThreadTaskRunnerProxyImpl::CreateForCurrentThread();
  ASSERT_TRUE(runner);
  auto op = MakeRefPtr<AsyncOperationImpl<void>>();
  std::thread::id ran_on;
  Task<void> next = Task<void>(op).Then([&] { ran_on = std::this_thread::get_id(); });
  std::thread([&] { op->TrySetCompleted(); }).join();
  EXPECT_EQ(next.GetStatus(), AsyncStatus::Started) << "posted, not run on the completing thread";
  vq::win::MessageLoop().run_until_idle();
  EXPECT_EQ(next.GetStatus(), AsyncStatus::Completed);
  EXPECT_EQ(ran_on, std::this_thread::get_id());

  auto orphan = MakeRefPtr<AsyncOperationImpl<int>>();
  Task<int> lost = Task<int>(orphan).Then([](int v) { return v; });
  runner.Reset();
  orphan->TrySetCompleted(1);
  EXPECT_EQ(lost.GetStatus(), AsyncStatus::Error);
  EXPECT_EQ(lost->GetErrorCode(), kCanceledCode) << "its runner has gone";
  vq::win::MessageLoop().run_until_idle();
}

}  // namespace
}  // namespace YY::Base::Threading
