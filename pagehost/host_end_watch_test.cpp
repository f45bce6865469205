// The host's end watch on socket pairs under the manual clock: the client's
// side of each pair hangs up, the watch meets it on the poll waiter's
// thread, and the deadline is recorded instead of ending the test.
#include "pagehost/host_end_watch.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock/scoped_manual_clock.h"

namespace {

using namespace std::chrono_literals;
using pagehost::HostEndWatch;
using Reason = HostEndWatch::Reason;

struct Ending {
  Reason reason;
  int32_t exit_code;
  bool operator==(const Ending&) const = default;
};

// One connection: the server's end is watched, the client's closed by the
// test.
class Connection {
 public:
  Connection() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
      server_ = ends[0];
      client_ = ends[1];
    }
  }
  ~Connection() {
    for (int fd : {server_, client_}) {
      if (fd >= 0)
        ::close(fd);
    }
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int server() const { return server_; }
  void HangUp() {
    ::close(client_);
    client_ = -1;
  }

 private:
  int server_ = -1;
  int client_ = -1;
};

class HostEndWatchTest : public ::testing::Test {
 protected:
  HostEndWatch::EndFunction Recorder() {
    return [this](Reason reason, int32_t exit_code) {
      std::lock_guard lock(mutex_);
      endings_.push_back({reason, exit_code});
    };
  }
  std::vector<Ending> Endings() {
    std::lock_guard lock(mutex_);
    return endings_;
  }
  // The watch has met every hang-up: no connection is open, within 10 s.
  static bool NoneOpen(const HostEndWatch& watch) {
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (watch.OpenClients() != 0) {
      if (std::chrono::steady_clock::now() > give_up)
        return false;
      std::this_thread::yield();
    }
    return true;
  }

  vq::platform::ScopedManualClock clock_{vq::platform::Nanos{1'000'000'000}};
  std::mutex mutex_;
  std::vector<Ending> endings_;
};

TEST_F(HostEndWatchTest, TheLastClientsHangUpEndsTheHostOnceTheBudgetPassedWhateverTheMainThreadDoes) {
  HostEndWatch watch(6s, 5s, Recorder());
  Connection a;
  Connection b;
  watch.ClientConnected(&a, a.server());
  watch.ClientConnected(&b, b.server());
  EXPECT_FALSE(watch.Armed()) << "clients are connected";

  a.HangUp();
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (watch.OpenClients() != 1 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::yield();
  ASSERT_EQ(watch.OpenClients(), 1u);
  EXPECT_FALSE(watch.Armed()) << "one client is still connected";

  b.HangUp();
  ASSERT_TRUE(NoneOpen(watch));
  EXPECT_TRUE(watch.Armed());
  clock_.advance(6s - 1ms);
  EXPECT_TRUE(Endings().empty()) << "not before the budget";
  clock_.advance(1ms);
  EXPECT_EQ(Endings(), (std::vector<Ending>{{Reason::kNoClient, 0}}));
}

TEST_F(HostEndWatchTest, AClientThatConnectsWithinTheBudgetKeepsTheHost) {
  HostEndWatch watch(6s, 5s, Recorder());
  Connection first;
  watch.ClientConnected(&first, first.server());
  first.HangUp();
  ASSERT_TRUE(NoneOpen(watch));
  clock_.advance(3s);

  Connection second;
  watch.ClientConnected(&second, second.server());
  EXPECT_FALSE(watch.Armed());
  clock_.advance(60s);
  EXPECT_TRUE(Endings().empty());
  // The server closing a client itself counts as the client going.
  watch.ClientClosed(&first);
  watch.ClientClosed(&second);
  EXPECT_TRUE(watch.Armed());
  clock_.advance(6s);
  EXPECT_EQ(Endings(), (std::vector<Ending>{{Reason::kNoClient, 0}}));
}

TEST_F(HostEndWatchTest, NothingIsArmedBeforeTheFirstClient) {
  HostEndWatch watch(6s, 5s, Recorder());
  clock_.advance(600s);
  EXPECT_FALSE(watch.Armed()) << "a host that starts slowly is not cut short";
  EXPECT_TRUE(Endings().empty());
}

TEST_F(HostEndWatchTest, TheWayOutIsBoundedFromTheLoopsEndAndTheEarlierDeadlineHolds) {
  struct Case {
    const char* name;
    bool last_client_left;  // 1 s before the loop ends
    std::chrono::milliseconds no_client_budget;
    std::chrono::milliseconds way_out_budget;
    std::chrono::milliseconds ends_after_the_loop;
    Ending ending;
  };
  const Case cases[] = {
      {"a way out with clients still connected", false, 6s, 5s, 5s, {Reason::kWayOut, 7}},
      {"the client check ended the loop after the last client left", true, 6s, 5s, 5s, {Reason::kNoClient, 0}},
      {"the way out's own deadline is the earlier", true, 60s, 5s, 5s, {Reason::kWayOut, 7}},
      {"the no-client deadline is the earlier", true, 3s, 5s, 2s, {Reason::kNoClient, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    endings_.clear();
    HostEndWatch watch(c.no_client_budget, c.way_out_budget, Recorder());
    Connection client;
    watch.ClientConnected(&client, client.server());
    if (c.last_client_left) {
      client.HangUp();
      ASSERT_TRUE(NoneOpen(watch));
    }
    clock_.advance(1s);
    watch.LoopEnded(7);
    watch.LoopEnded(9);  // once only
    clock_.advance(c.ends_after_the_loop - 1ms);
    EXPECT_TRUE(Endings().empty());
    clock_.advance(1ms);
    EXPECT_EQ(Endings(), std::vector<Ending>{c.ending});
  }
}

TEST_F(HostEndWatchTest, ADroppedWatchEndsNothing) {
  {
    HostEndWatch watch(6s, 5s, Recorder());
    watch.LoopEnded(0);
  }
  clock_.advance(60s);
  EXPECT_TRUE(Endings().empty());
}

}  // namespace
