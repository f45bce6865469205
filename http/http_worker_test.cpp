#include "http/http_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "http/curl_task.h"
#include "http/http_test_support.h"
#include "platform/net/testing/test_http_server.h"
#include "platform/thread/event.h"

namespace {

using httpworker::http_task;
using httpworker::worker;
using vq::http_testing::PumpUntil;
using vq::net::testing::HttpResponse;
using vq::net::testing::RefusingPort;
using vq::net::testing::TestHttpServer;
using vq::platform::ManualResetEvent;
using namespace std::chrono_literals;

struct Delivery {
  int result;
  long code;
  std::string body;
  std::string effective_url;
};

class Observer : public httpworker::http_event {
 public:
  void OnHttpTaskDone(int task_id, int result, std::unique_ptr<http_task> task) override {
    deliveries[task_id] = {result, task->GetResponseCode(), task->TakeResponseBody(), task->GetEffectiveUrl()};
  }
  std::shared_ptr<httpworker::weak> token = std::make_shared<httpworker::weak>();
  std::map<int, Delivery> deliveries;
};

// A task whose transfers wait at a gate; it notes what happens to it.
struct GateState {
  ManualResetEvent open;
  int expected_waiting = 0;  // all_waiting is set when this many wait
  ManualResetEvent all_waiting;
  std::atomic<int> waiting{0};
  std::atomic<int> performed{0};
  std::atomic<int> destroyed{0};
};

class GatedTask final : public http_task {
 public:
  explicit GatedTask(std::shared_ptr<GateState> state) : state_(std::move(state)) {}
  ~GatedTask() override { ++state_->destroyed; }
  std::unique_ptr<http_task> Clone() const override {
    auto copy = std::make_unique<GatedTask>(state_);
    CopyObserverTo(copy.get());
    return copy;
  }
  void SetUrl(const std::string&) override {}
  std::string GetEffectiveUrl() const override { return {}; }
  void SetConnectTimeoutMs(long) override {}
  void SetTimeoutMs(long) override {}
  void SetPostData(const std::string&) override {}
  void SetResolve(const std::string&) override {}
  void AddHeader(const std::string&) override {}
  long GetResponseCode() const override { return 200; }
  std::string TakeResponseBody() override { return {}; }
  int Perform() override {
    if (++state_->waiting == state_->expected_waiting)
      state_->all_waiting.set();
    state_->open.wait();
    ++state_->performed;
    return 0;
  }

 private:
  std::shared_ptr<GateState> state_;
};

class HttpWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vq::http_testing::LoadNetworkLibrary());
    ASSERT_EQ(worker_.Init(), YY::Base::S_OK);
  }

  std::unique_ptr<http_task> Gated(const std::shared_ptr<GateState>& state) {
    auto task = std::make_unique<GatedTask>(state);
    task->SetObserver(observer_.token, &observer_);
    return task;
  }

  vq::http_testing::ScopedNetworkHome home_;
  Observer observer_;
  worker worker_;
};

TEST_F(HttpWorkerTest, IdsCountFromOneAndResultsReachTheObserver) {
  TestHttpServer server({.tls = true});
  ASSERT_TRUE(server.ok()) << server.error();
  server.Handle("/page", HttpResponse{200, "page body"});
  server.Handle("/posted", [](const vq::net::testing::HttpRequest& r) {
    return HttpResponse{200, r.method + " " + r.body + " " + r.header("X-Probe")};
  });
  RefusingPort refused;
  struct Case {
    const char* name;
    std::string url;
    bool post;
    Delivery expected;
  };
  const Case cases[] = {
      {"200", server.url("/page"), false, {CURLE_OK, 200, "page body", server.url("/page")}},
      {"404", server.url("/nothing"), false, {CURLE_OK, 404, "not found", server.url("/nothing")}},
      {"POST", server.url("/posted"), true, {CURLE_OK, 200, "POST a=1&b=2 yes", server.url("/posted")}},
      {"refused",
       "http://127.0.0.1:" + std::to_string(refused.port()) + "/",
       false,
       {CURLE_COULDNT_CONNECT, 0, "", "http://127.0.0.1:" + std::to_string(refused.port()) + "/"}},
  };
  int expected_id = 1;
  for (const Case& c : cases) {
    auto task = std::make_unique<httpworker::curl_task>();
    task->SetUrl(c.url);
    task->AddHeader("X-Probe: yes");
    if (c.post)
      task->SetPostData("a=1&b=2");
    task->SetObserver(observer_.token, &observer_);
    EXPECT_EQ(worker_.AddTask(std::move(task)), expected_id++);
  }
  PumpUntil([&] { return observer_.deliveries.size() == std::size(cases); });
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Delivery& got = observer_.deliveries[static_cast<int>(i) + 1];
    EXPECT_EQ(got.result, cases[i].expected.result);
    EXPECT_EQ(got.code, cases[i].expected.code);
    EXPECT_EQ(got.body, cases[i].expected.body);
    EXPECT_EQ(got.effective_url, cases[i].expected.effective_url);
  }
  EXPECT_EQ(worker_.AddTask(nullptr), 0);
  EXPECT_EQ(worker_.Init(), worker::kAlreadyExists);
}

TEST_F(HttpWorkerTest, ATaskRemovedBeforeItsTurnIsNeverPerformed) {
  auto state = std::make_shared<GateState>();
  // Every pool thread busy at the gate, so the next task waits its turn.
  const int threads = static_cast<int>(CompletionPool::DefaultThreadCount(CompletionPool::ProcessorCount()));
  state->expected_waiting = threads;
  for (int i = 0; i < threads; ++i)
    ASSERT_NE(worker_.AddTask(Gated(state)), 0);
  auto removed = std::make_shared<GateState>();
  const int removed_id = worker_.AddTask(Gated(removed));
  ASSERT_TRUE(state->all_waiting.wait_for(10s));
  EXPECT_TRUE(worker_.RemoveTask(removed_id));
  EXPECT_FALSE(worker_.RemoveTask(removed_id));
  state->open.set();
  PumpUntil([&] { return observer_.deliveries.size() == static_cast<size_t>(threads); });
  EXPECT_EQ(removed->waiting.load(), 0);
  EXPECT_EQ(removed->destroyed.load(), 1);
  EXPECT_EQ(observer_.deliveries.count(removed_id), 0u);
}

TEST_F(HttpWorkerTest, AnObserverThatHasGoneGetsNothing) {
  auto state = std::make_shared<GateState>();
  state->open.set();
  const int id = worker_.AddTask(Gated(state));
  ASSERT_EQ(id, 1);
  observer_.token.reset();                                  // the page window went away
  PumpUntil([&] { return state->destroyed.load() == 2; });  // the task and its performed clone
  EXPECT_EQ(state->performed.load(), 1);
  EXPECT_TRUE(observer_.deliveries.empty());
  EXPECT_TRUE(worker_.window());
  worker_.Uninit();
  EXPECT_FALSE(worker_.window());
}

}  // namespace
