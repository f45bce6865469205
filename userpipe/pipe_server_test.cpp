#include "userpipe/pipe_server.h"

#include <gtest/gtest.h>
#include <linux/securebits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/log_capture_test_support.h"
#include "platform/clock/scoped_manual_clock.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/ipc/user_socket.h"
#include "platform/text/utf.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/pump_test_support.h"
#include "platform/window/window_timer.h"

namespace roro_vov_ozo {
namespace {

using namespace std::chrono_literals;
using vq::platform::UniqueFd;
namespace win = vq::win;

constexpr char16_t kName[] = u"Zel_NuvLoginServerPipe_ServerTest";

struct Event {
  std::string what;  // "connected", "message", "disconnected"
  uint64_t client;
  std::string text;
  friend bool operator==(const Event&, const Event&) = default;
};

class Recorder final : public server {
 public:
  explicit Recorder(size_t max_held_bytes = kMaxHeldBytes) : server(max_held_bytes) {}
  HRESULT on_message(uint64_t client, const std::string& text) override {
    // An echo answers as the service's function query does, with what it was
    // asked; its texts are not kept.
    if (echo)
      Send(client, text);
    events.push_back({"message", client, echo ? "" : text});
    return 0;
  }
  HRESULT OnIoComplete(PipeIoRequest* request) override {
    const HRESULT result = server::OnIoComplete(request);
    most_held = std::max(most_held, HeldBytes());
    return result;
  }
  HRESULT onClientConnected(uint64_t client) override {
    events.push_back({"connected", client, ""});
    return 0;
  }
  HRESULT onClientDisconnected(uint64_t client) override {
    events.push_back({"disconnected", client, ""});
    return 0;
  }
  int Count(const std::string& what) const {
    int n = 0;
    for (const Event& e : events)
      n += e.what == what ? 1 : 0;
    return n;
  }
  std::vector<Event> events;
  bool echo = false;
  size_t most_held = 0;  // after any transfer's event
};

// Runs this thread's messages until `done` holds; false when a real-time
// guard of a few seconds runs out first.
bool PumpUntil(const std::function<bool()>& done) {
  const uintptr_t guard = win::set_timer(win::Hwnd{}, 0, 5000, nullptr);
  win::Msg m;
  bool timed_out = false;
  while (!done() && !timed_out && win::get_message(&m, win::Hwnd{}, 0, 0) > 0) {
    if (m.message == win::WM_TIMER && m.hwnd == win::Hwnd{} && m.wparam == guard)
      timed_out = true;
    else
      win::dispatch_message(&m);
  }
  win::kill_timer(win::Hwnd{}, guard);
  return done();
}

std::string Frame(std::string_view payload) {
  const std::vector<char> frame = BuildPipeFrame(payload);
  return std::string(frame.begin(), frame.end());
}

class PipeServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(temp_.path().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", temp_.path().c_str(), 1);
    ASSERT_EQ(server_.Create(kName), 0);
    ASSERT_EQ(server_.Listen(true), 0);
  }

  // A client the server has taken; its id is the latest "connected".
  UniqueFd Connect() { return Connect(server_); }
  static UniqueFd Connect(Recorder& server) {
    const int before = server.Count("connected");
    vq::platform::Connection c = vq::platform::connect_user_socket(server.path(), vq::platform::deadline_after(2s));
    EXPECT_EQ(c.status, vq::platform::ConnectStatus::connected);
    EXPECT_TRUE(PumpUntil([&] { return server.Count("connected") == before + 1; }));
    return std::move(c.fd);
  }
  uint64_t LastClient() const { return LastClient(server_); }
  static uint64_t LastClient(const Recorder& server) {
    for (auto it = server.events.rbegin(); it != server.events.rend(); ++it) {
      if (it->what == "connected")
        return it->client;
    }
    return 0;
  }
  static void Write(const UniqueFd& fd, const std::string& bytes) {
    ASSERT_TRUE(vq::platform::send_all(fd.get(), bytes.data(), bytes.size(), vq::platform::deadline_after(2s)));
  }
  // `size` bytes from the peer. Frames after the first go out once the one
  // before is out, which this thread's loop hears of: it runs between reads,
  // for at most a generous while.
  static std::string Read(const UniqueFd& fd, size_t size) {
    std::string got;
    for (int round = 0; round < 5000 && got.size() < size; ++round) {
      pollfd ready{fd.get(), POLLIN, 0};
      if (::poll(&ready, 1, 1) == 1) {
        std::vector<char> chunk(std::min<size_t>(size - got.size(), 65536));
        const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
        if (n <= 0)
          break;
        got.append(chunk.data(), static_cast<size_t>(n));
      }
      win::MessageLoop().run_until_idle();
    }
    return got;
  }

  vq::platform::ScopedTempFolder temp_;
  Recorder server_;
};

TEST_F(PipeServerTest, FramesJoinedOrSplitAcrossReadsArriveOnceAndInOrder) {
  UniqueFd peer = Connect();
  const uint64_t id = LastClient();
  const std::string first = Frame("{\"pipeMsgType\":1}");
  Write(peer, first.substr(0, 7));
  win::MessageLoop().run_until_idle();
  EXPECT_EQ(server_.Count("message"), 0) << "half a header";
  Write(peer, first.substr(7, 20));
  win::MessageLoop().run_until_idle();
  Write(peer, first.substr(27) + Frame("{\"a\":2}") + Frame("{\"b\":3}"));
  ASSERT_TRUE(PumpUntil([&] { return server_.Count("message") == 3; }));
  win::MessageLoop().run_until_idle();
  EXPECT_EQ(server_.events, (std::vector<Event>{{"connected", id, ""},
                                                {"message", id, "{\"pipeMsgType\":1}"},
                                                {"message", id, "{\"a\":2}"},
                                                {"message", id, "{\"b\":3}"}}));
}

TEST_F(PipeServerTest, ABadFrameOrTheEndOfTheStreamClosesThatClientOnce) {
  std::string oversized = Frame("");
  oversized[6] = 0x40;  // 4 MiB
  oversized[4] = 1;     // and one byte more
  struct Case {
    const char* name;
    std::string bytes;
    bool close_after;
  };
  const Case cases[] = {
      {"bad magic", "PIPX" + Frame("{}").substr(4), false},
      {"twenty bytes of something else", std::string(20, 'Q'), false},
      {"declared length over the cap", oversized, false},
      {"a good frame, then the end of the stream", Frame("ok"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(PumpUntil([&] { return server_.ConnectedClients().empty(); })) << "the last case's clients left";
    server_.events.clear();
    UniqueFd peer = Connect();
    UniqueFd other = Connect();
    const uint64_t id = server_.events[0].client;
    Write(peer, c.bytes);
    if (c.close_after)
      peer = UniqueFd();
    ASSERT_TRUE(PumpUntil([&] { return server_.Count("disconnected") == 1; }));
    win::MessageLoop().run_until_idle();
    EXPECT_EQ(server_.Count("disconnected"), 1);
    EXPECT_EQ(server_.events.back(), (Event{"disconnected", id, ""}));
    EXPECT_FALSE(server_.IsConnected(id));
    EXPECT_EQ(server_.Send(id, "{}"), YY::Base::E_UNEXPECTED);
    EXPECT_TRUE(server_.IsConnected(LastClient())) << "the other client stays";
    EXPECT_EQ(server_.WaitingInstances(), 1u);
  }
}

TEST_F(PipeServerTest, ClientsInARowGetIdsOfTheirOwnWhileOneInstanceAlwaysWaits) {
  std::vector<UniqueFd> peers;
  std::set<uint64_t> ids;
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    peers.push_back(Connect());
    ids.insert(LastClient());
    EXPECT_NE(LastClient(), 0u);
    EXPECT_EQ(server_.WaitingInstances(), 1u);
  }
  EXPECT_EQ(ids.size(), 10u);
  EXPECT_EQ(server_.ConnectedClients().size(), 10u);
}

TEST_F(PipeServerTest, SendReachesOneClientAndBroadcastEveryClient) {
  UniqueFd first = Connect();
  const uint64_t first_id = LastClient();
  UniqueFd second = Connect();
  ASSERT_EQ(server_.Send(first_id, "{\"to\":\"first\"}"), 0);
  ASSERT_EQ(server_.Broadcast("{\"to\":\"all\"}"), 0);
  EXPECT_EQ(Read(first, 2 * 20 + 14 + 12), Frame("{\"to\":\"first\"}") + Frame("{\"to\":\"all\"}"));
  EXPECT_EQ(Read(second, 20 + 12), Frame("{\"to\":\"all\"}"));

  struct Case {
    const char* name;
    uint64_t client;
    std::string text;
    HRESULT result;
  };
  const Case cases[] = {
      {"empty text", first_id, "", YY::Base::E_INVALIDARG},
      {"client 0", 0, "{}", YY::Base::E_INVALIDARG},
      {"longer than a frame", first_id, std::string(kMaxPipePayload + 1, ' '), YY::Base::E_INVALIDARG},
      {"nobody of that id", first_id + 1000, "{}", YY::Base::E_UNEXPECTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(server_.Send(c.client, c.text), c.result);
  }
  EXPECT_EQ(server_.Broadcast(""), YY::Base::E_INVALIDARG);
}

TEST_F(PipeServerTest, FramesToASlowReaderGoOutWholeOneAfterTheOther) {
  UniqueFd peer = Connect();
  const uint64_t id = LastClient();
  // Each far larger than a socket's buffer, so the first is still going out
  // when the second is sent.
  const std::string big_a(1536 * 1024, 'a');
  const std::string big_b(1536 * 1024, 'b');
  ASSERT_EQ(server_.Send(id, big_a), 0);
  // Room for a little more, not enough to wake the first frame's writer: a
  // second frame written at once would land inside the first.
  std::string got(64 * 1024, '\0');
  ASSERT_TRUE(vq::platform::receive_exact(peer.get(), got.data(), got.size(), vq::platform::deadline_after(5s)));
  ASSERT_EQ(server_.Send(id, big_b), 0);
  ASSERT_EQ(server_.Send(id, "{}"), 0);
  const std::string expected = Frame(big_a) + Frame(big_b) + Frame("{}");
  got += Read(peer, expected.size() - got.size());
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

// Whether the server has closed the connection on this end.
bool ClosedByServer(int fd) {
  pollfd ready{fd, POLLIN, 0};
  char byte = 0;
  return ::poll(&ready, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

TEST_F(PipeServerTest, ConnectionsPastTheLimitAreRefusedAndHeaderOnlyOnesHoldOneChunkEach) {
  const size_t mark = vq::testing::LogCapture::Mark();
  constexpr size_t kBeyond = 45;
  std::vector<UniqueFd> peers;
  size_t refused = 0;
  for (size_t i = 0; i < kMaxPipeClients + kBeyond; ++i) {
    vq::platform::Connection c = vq::platform::connect_user_socket(server_.path(), vq::platform::deadline_after(2s));
    ASSERT_EQ(c.status, vq::platform::ConnectStatus::connected) << i;
    const size_t before = server_.ConnectedClients().size();
    bool closed = false;
    ASSERT_TRUE(PumpUntil([&] {
      closed = ClosedByServer(c.fd.get());
      return closed || server_.ConnectedClients().size() == before + 1;
    })) << i;
    refused += closed ? 1 : 0;
    peers.push_back(std::move(c.fd));
  }
  EXPECT_EQ(server_.ConnectedClients().size(), kMaxPipeClients);
  EXPECT_EQ(refused, kBeyond) << "every connection past the limit, and none before it";
  EXPECT_EQ(server_.Count("connected"), static_cast<int>(kMaxPipeClients)) << "a refused client is never seen";
  EXPECT_LE(server_.HeldBytes(), kMaxPipeClients * kPipeReadChunk);

  // Each connected one sends a small frame and, in the same write, the
  // header of the largest frame, and nothing more: once the small frame is
  // delivered, the header has been read too and the next read asked for.
  std::string header = Frame("");
  header[4] = header[5] = 0;
  header[6] = 0x40;  // 4 MiB
  for (const UniqueFd& peer : peers) {
    if (!ClosedByServer(peer.get()))
      Write(peer, Frame("{}") + header);
  }
  ASSERT_TRUE(PumpUntil([&] { return server_.Count("message") == static_cast<int>(kMaxPipeClients); }));
  EXPECT_LE(server_.HeldBytes(), kMaxPipeClients * kPipeReadChunk) << "an announced length costs nothing";
  EXPECT_TRUE(vq::testing::LogCapture::Has(mark, u"roro_vov_ozo::server::OnConnectComplete",
                                           u"a client is refused: 255 clients are connected already"));

  // The limit is on connections at once: one leaving lets the next in.
  peers.front() = UniqueFd();
  ASSERT_TRUE(PumpUntil([&] { return server_.ConnectedClients().size() == kMaxPipeClients - 1; }));
  UniqueFd next = Connect();
  EXPECT_EQ(server_.ConnectedClients().size(), kMaxPipeClients);
}

TEST_F(PipeServerTest, ALargeFramesMemoryGoesOnceItIsDelivered) {
  UniqueFd peer = Connect();
  const std::string payload(kMaxPipePayload, 'p');
  const std::string frame = Frame(payload);
  // Written as the socket takes it while this thread lets the server read.
  size_t at = 0;
  for (int round = 0; round < 20000 && at < frame.size(); ++round) {
    const ssize_t n = ::send(peer.get(), frame.data() + at, frame.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0)
      at += static_cast<size_t>(n);
    pollfd writable{peer.get(), POLLOUT, 0};
    ::poll(&writable, 1, 1);
    win::MessageLoop().run_until_idle();
  }
  ASSERT_EQ(at, frame.size());
  ASSERT_TRUE(PumpUntil([&] { return server_.Count("message") == 1; }));
  EXPECT_TRUE(server_.events.back().text == payload);
  win::MessageLoop().run_until_idle();
  EXPECT_LE(server_.HeldBytes(), kPipeReadChunk);
}

constexpr char16_t kStalledDrop[] = u"roro_vov_ozo::pipe::DropStalledPeer";
constexpr char16_t kBoundDrop[] = u"roro_vov_ozo::server::KeepHeldBytesBound";

// Whether `function` logged that it dropped connection `id`, at a level
// that is written whatever the log switch says.
bool DropLogged(const std::vector<vq::testing::LogLine>& lines, std::u16string_view function, uint64_t id) {
  const std::u16string dropped = u"connection " + vq::text::widen_ascii(std::to_string(id)) + u" is dropped";
  for (const vq::testing::LogLine& line : lines) {
    if (line.function == function && line.level == u"err:" && line.message.starts_with(dropped))
      return true;
  }
  return false;
}

// Every peer in `ids` was dropped with a line, by the bound or as stalled,
// and the bound did drop some of them.
void ExpectEachDropLoggedSomeForTheBound(const std::vector<vq::testing::LogLine>& lines,
                                         const std::vector<uint64_t>& ids) {
  size_t for_the_bound = 0;
  for (const uint64_t id : ids) {
    SCOPED_TRACE(id);
    const bool bound = DropLogged(lines, kBoundDrop, id);
    for_the_bound += bound ? 1 : 0;
    EXPECT_TRUE(bound || DropLogged(lines, kStalledDrop, id));
  }
  EXPECT_GT(for_the_bound, 0u) << "the bound was met";
}

// Writes `stream` on every peer as its socket takes it, running this
// thread's loop (and `each_round`) between rounds, until each has written all
// of it or was closed by the server (its descriptor is reset then); false
// when a generous number of rounds runs out first.
bool WriteWhilePumping(std::vector<UniqueFd>& peers, std::string_view stream,
                       const std::function<void()>& each_round = {}) {
  std::vector<size_t> written(peers.size(), 0);
  for (int round = 0; round < 100000; ++round) {
    if (each_round)
      each_round();
    std::vector<pollfd> waiting;
    for (size_t i = 0; i < peers.size(); ++i) {
      if (!peers[i].valid() || written[i] == stream.size())
        continue;
      const ssize_t n =
          ::send(peers[i].get(), stream.data() + written[i], stream.size() - written[i], MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        peers[i] = UniqueFd();
        continue;
      }
      written[i] += n > 0 ? static_cast<size_t>(n) : 0;
      if (written[i] < stream.size())
        waiting.push_back({peers[i].get(), POLLOUT, 0});
    }
    if (waiting.empty())
      return true;
    ::poll(waiting.data(), waiting.size(), 1);
    win::MessageLoop().run_until_idle();
  }
  return false;
}

TEST_F(PipeServerTest, AClientThatNeverReadsIsDroppedAndItsAnswersFreed) {
  const size_t mark = vq::testing::LogCapture::Mark();
  UniqueFd stalled = Connect();
  const uint64_t stalled_id = LastClient();
  UniqueFd reading = Connect();
  const uint64_t reading_id = LastClient();
  const std::string answer(1024 * 1024, 'a');
  HRESULT result = 0;
  int sent = 0;
  for (; sent < 64 && result == 0; ++sent) {
    result = server_.Send(stalled_id, answer);
    EXPECT_LE(server_.HeldBytes(), kMaxUnsentBytes + 2 * (answer.size() + 20) + 2 * kPipeReadChunk);
  }
  EXPECT_EQ(result, kPeerNotReading);
  EXPECT_GT(sent, 4) << "a burst of answers fits";
  EXPECT_EQ(server_.Send(stalled_id, "{}"), kPeerNotReading) << "nothing more is queued for it";
  EXPECT_EQ(server_.Count("disconnected"), 0) << "the client goes through the loop, never from inside Send";
  ASSERT_TRUE(PumpUntil([&] { return server_.Count("disconnected") == 1; }));
  EXPECT_EQ(server_.events.back(), (Event{"disconnected", stalled_id, ""}));
  EXPECT_LE(server_.HeldBytes(), 2 * kPipeReadChunk) << "its answers went with it";
  EXPECT_TRUE(DropLogged(vq::testing::LogCapture::LinesSince(mark), kStalledDrop, stalled_id));

  ASSERT_EQ(server_.Broadcast("{}"), 0);
  EXPECT_EQ(Read(reading, 22), Frame("{}")) << "the reading client is served on";
  EXPECT_TRUE(server_.IsConnected(reading_id));
}

TEST_F(PipeServerTest, PastTheBoundTheGreediestPeerThatLeavesFramesUnreadGoesFirst) {
  // C and B leave answers of 2 MiB and 1 MiB unread, D is idle, then A, which
  // takes everything written to it, sends one whole frame: its buffer holds
  // 1, 2, then 4 MiB as it comes. With a chunk each, the peers hold about
  // 3.2 MiB before A sends, then 4.2, 5.2 and 7.2 MiB.
  constexpr size_t kMiB = 1024 * 1024;
  struct Case {
    const char* name;
    size_t bound;
    std::string dropped;  // in the order they go
  };
  const Case cases[] = {
      {"the non-reader holding the most, not the sender holding more", 6 * kMiB, "C"},
      {"then the next non-reader", 5 * kMiB, "CB"},
      {"the sender once no non-reader is left", 4 * kMiB, "CBA"},
  };
  const std::string frame = Frame(std::string(4 * kMiB, 'a'));
  char16_t n = u'0';
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t mark = vq::testing::LogCapture::Mark();
    Recorder server(c.bound);
    ASSERT_EQ(server.Create(kName + std::u16string(u"_Bound") + ++n), 0);
    ASSERT_EQ(server.Listen(true), 0);
    std::map<char, UniqueFd> peers;
    std::map<char, uint64_t> ids;
    std::map<uint64_t, char> names;
    for (const char name : std::string("ABCD")) {
      peers[name] = Connect(server);
      ids[name] = LastClient(server);
      names[ids[name]] = name;
    }
    ASSERT_EQ(server.Send(ids['C'], std::string(kMiB, 'c')), 0);
    ASSERT_EQ(server.Send(ids['C'], std::string(kMiB, 'c')), 0);
    ASSERT_EQ(server.Send(ids['B'], std::string(kMiB, 'b')), 0);
    win::MessageLoop().run_until_idle();
    ASSERT_EQ(server.Count("disconnected"), 0) << "under the bound before A sends";

    std::vector<UniqueFd> sender;
    sender.push_back(std::move(peers['A']));
    ASSERT_TRUE(WriteWhilePumping(sender, frame));
    ASSERT_TRUE(PumpUntil([&] { return server.Count("message") == 1 || !server.IsConnected(ids['A']); }));
    win::MessageLoop().run_until_idle();
    std::string dropped;
    for (const Event& e : server.events)
      dropped += e.what == "disconnected" ? std::string(1, names[e.client]) : "";
    EXPECT_EQ(dropped, c.dropped);
    EXPECT_EQ(server.Count("message"), c.dropped.find('A') != std::string::npos ? 0 : 1) << "A's frame came whole";
    EXPECT_LE(server.most_held, c.bound);
    EXPECT_TRUE(server.IsConnected(ids['D']));
    const std::vector<vq::testing::LogLine> lines = vq::testing::LogCapture::LinesSince(mark);
    for (const char name : c.dropped)
      EXPECT_TRUE(DropLogged(lines, kBoundDrop, ids[name])) << name;
  }
}

TEST_F(PipeServerTest, ASendPastTheBoundClosesTheGreediestNonReaderAfterTheCallNotInsideIt) {
  constexpr size_t kMiB = 1024 * 1024;
  Recorder server(3 * kMiB);
  ASSERT_EQ(server.Create(kName + std::u16string(u"_Send")), 0);
  ASSERT_EQ(server.Listen(true), 0);
  UniqueFd greedy = Connect(server);
  const uint64_t greedy_id = LastClient(server);
  UniqueFd other = Connect(server);
  const uint64_t other_id = LastClient(server);
  ASSERT_EQ(server.Send(greedy_id, std::string(kMiB, 'g')), 0);
  ASSERT_EQ(server.Send(greedy_id, std::string(kMiB, 'g')), 0);
  ASSERT_EQ(server.Send(other_id, std::string(kMiB, 'o')), 0) << "past the bound";
  EXPECT_EQ(server.Count("disconnected"), 0) << "the caller may be walking its clients";
  ASSERT_TRUE(PumpUntil([&] { return server.Count("disconnected") == 1; }));
  EXPECT_EQ(server.events.back(), (Event{"disconnected", greedy_id, ""}));
  EXPECT_LE(server.HeldBytes(), 3 * kMiB);
  EXPECT_TRUE(server.IsConnected(other_id));
}

TEST_F(PipeServerTest, PastTheBoundTheNonReaderThatLeftTheMostUnreadForTheLongestGoesFirst) {
  // O is sent an answer of 1 MiB and Y, at once or a minute later, two; the
  // second passes the bound a second after that. Neither reads, and Y leaves
  // more unread.
  constexpr size_t kMiB = 1024 * 1024;
  struct Case {
    const char* name;
    std::chrono::seconds young_later;
    char dropped;
    std::u16string_view logged;  // how long it left its bytes unread
  };
  const Case cases[] = {
      {"unread as long: the one leaving the most", 0s, 'Y', u"unread for 1010 ms"},
      {"the one left unread a minute longer, though it leaves less", 60s, 'O', u"unread for 61010 ms"},
  };
  char16_t n = u'0';
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t mark = vq::testing::LogCapture::Mark();
    Recorder server(3 * kMiB);
    ASSERT_EQ(server.Create(kName + std::u16string(u"_Unread") + ++n), 0);
    ASSERT_EQ(server.Listen(true), 0);
    UniqueFd old_peer = Connect(server);
    const uint64_t old_id = LastClient(server);
    UniqueFd young_peer = Connect(server);
    const uint64_t young_id = LastClient(server);
    // Its waits keep a real-time deadline whatever the clock says.
    namespace pump = vq::win::testing;
    vq::platform::ScopedManualClock clock(vq::platform::Nanos{1'000'000'000});
    // A transfer's event, after which the server looks at what each peer took.
    const auto look = [&] {
      const int before = server.Count("message");
      Write(young_peer, Frame("{}"));
      ASSERT_TRUE(pump::PumpUntil([&] { return server.Count("message") == before + 1; }));
    };
    ASSERT_EQ(server.Send(old_id, std::string(kMiB, 'o')), 0);
    look();
    clock.advance(c.young_later);
    ASSERT_EQ(server.Send(young_id, std::string(kMiB, 'y')), 0);
    look();
    clock.advance(1s);
    ASSERT_EQ(server.Send(young_id, std::string(kMiB, 'y')), 0);
    ASSERT_EQ(server.Count("disconnected"), 0);
    // Past the bound: the check runs on the window's timer.
    clock.advance(std::chrono::milliseconds(win::USER_TIMER_MINIMUM));
    ASSERT_TRUE(pump::PumpUntil([&] { return server.Count("disconnected") == 1; }));
    win::MessageLoop().run_until_idle();
    const uint64_t dropped = c.dropped == 'O' ? old_id : young_id;
    EXPECT_EQ(server.events.back(), (Event{"disconnected", dropped, ""}));
    EXPECT_EQ(server.Count("disconnected"), 1) << "the other fits under the bound";
    EXPECT_LE(server.HeldBytes(), 3 * kMiB);
    const std::vector<vq::testing::LogLine> lines = vq::testing::LogCapture::LinesSince(mark);
    EXPECT_TRUE(DropLogged(lines, kBoundDrop, dropped));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const vq::testing::LogLine& line) {
      return line.function == kBoundDrop && line.message.ends_with(c.logged);
    }));
  }
}

TEST_F(PipeServerTest, PeersSendingLargeFramesThatNeverReadStayWithinTheBoundEachDropLogged) {
  const size_t mark = vq::testing::LogCapture::Mark();
  server_.echo = true;
  std::vector<UniqueFd> peers;
  std::vector<uint64_t> ids;
  for (size_t i = 0; i + 1 < kMaxPipeClients; ++i) {  // room for one more
    peers.push_back(Connect());
    ids.push_back(LastClient());
  }
  // Four frames of 3.9 MiB each, every one answered with as much, which none
  // of the peers reads.
  const std::string frame = Frame(std::string(kMaxPipePayload / 40 * 39, 'q'));
  ASSERT_TRUE(WriteWhilePumping(peers, frame + frame + frame + frame));
  ASSERT_TRUE(PumpUntil([&] { return server_.ConnectedClients().empty(); }));
  EXPECT_LE(server_.most_held, kMaxHeldBytes);
  EXPECT_EQ(server_.HeldBytes(), 0u);

  // Fewer drops than a limiter writes lines for, so each has its line.
  const std::vector<vq::testing::LogLine> lines = vq::testing::LogCapture::LinesSince(mark);
  ExpectEachDropLoggedSomeForTheBound(lines, ids);

  UniqueFd fresh = Connect();
  Write(fresh, Frame("{}"));
  EXPECT_EQ(Read(fresh, 22), Frame("{}")) << "a fresh client is served";
}

// A client as the main program is one: it sends a query of 100 bytes, takes
// everything it is sent and sends the next query once the answer is in.
class QueryingClient {
 public:
  explicit QueryingClient(UniqueFd fd) : fd_(std::move(fd)) {}

  // Sends the next query once the last is answered; takes what has come.
  void Step(int queries) {
    if (closed_)
      return;
    if (expected_.empty() && answered_ < queries) {
      std::string text = "{\"query\":" + std::to_string(answered_) + ",\"pad\":\"";
      text += std::string(100 - text.size() - 2, 'p') + "\"}";
      expected_ = Frame(text);
      closed_ =
          !vq::platform::send_all(fd_.get(), expected_.data(), expected_.size(), vq::platform::deadline_after(2s));
    }
    char chunk[4096];
    for (ssize_t n; !closed_ && (n = ::recv(fd_.get(), chunk, sizeof chunk, MSG_DONTWAIT)) != 0;) {
      if (n < 0) {
        closed_ = errno != EAGAIN && errno != EWOULDBLOCK;
        break;
      }
      got_.append(chunk, static_cast<size_t>(n));
    }
    closed_ = closed_ || ClosedByServer(fd_.get());
    if (!expected_.empty() && got_.size() >= expected_.size()) {
      wrong_ += got_.compare(0, expected_.size(), expected_) != 0 ? 1 : 0;
      got_.erase(0, expected_.size());
      expected_.clear();
      ++answered_;
    }
  }
  int answered() const { return answered_; }
  int wrong() const { return wrong_; }
  bool closed() const { return closed_; }

 private:
  UniqueFd fd_;
  std::string expected_;  // the query in flight; its answer is the same frame
  std::string got_;
  int answered_ = 0;
  int wrong_ = 0;
  bool closed_ = false;
};

TEST_F(PipeServerTest, AClientThatTakesItsAnswersIsServedAmongPeersThatNeverReadPastTheBound) {
  const size_t mark = vq::testing::LogCapture::Mark();
  server_.echo = true;
  constexpr int kQueries = 200;
  // First, so that it would win a tie for the greediest.
  QueryingClient reader(Connect());
  const uint64_t reader_id = LastClient();
  std::vector<UniqueFd> flooders;
  std::vector<uint64_t> ids;
  for (int i = 0; i < 50; ++i) {
    flooders.push_back(Connect());
    ids.push_back(LastClient());
  }
  // Each flooder sends four frames of 3.9 MiB, every one answered with as
  // much, and reads none; the client queries all the while.
  const std::string frame = Frame(std::string(kMaxPipePayload / 40 * 39, 'q'));
  ASSERT_TRUE(WriteWhilePumping(flooders, frame + frame + frame + frame, [&] { reader.Step(kQueries); }));
  ASSERT_TRUE(PumpUntil([&] {
    reader.Step(kQueries);
    return std::none_of(ids.begin(), ids.end(), [&](uint64_t id) { return server_.IsConnected(id); });
  }));
  ASSERT_TRUE(PumpUntil([&] {
    reader.Step(kQueries);
    return reader.closed() || reader.answered() == kQueries;
  })) << reader.answered()
      << " answers";
  EXPECT_EQ(reader.answered(), kQueries);
  EXPECT_EQ(reader.wrong(), 0);
  EXPECT_FALSE(reader.closed());
  EXPECT_EQ(server_.ConnectedClients(), std::vector<uint64_t>{reader_id});
  EXPECT_LE(server_.most_held, kMaxHeldBytes);

  const std::vector<vq::testing::LogLine> lines = vq::testing::LogCapture::LinesSince(mark);
  EXPECT_FALSE(DropLogged(lines, kBoundDrop, reader_id));
  ExpectEachDropLoggedSomeForTheBound(lines, ids);
}

TEST_F(PipeServerTest, ASecondServerOfTheNameIsRefused) {
  Recorder second;
  ASSERT_EQ(second.Create(kName), 0);
  EXPECT_EQ(second.Listen(true), YY::Base::HRESULT_FROM_WIN32(YY::Base::ERROR_ACCESS_DENIED));
  EXPECT_EQ(second.Listen(false), YY::Base::E_UNEXPECTED) << "no listener of its own";
  EXPECT_EQ(server_.Listen(true), YY::Base::HRESULT_FROM_WIN32(YY::Base::ERROR_ACCESS_DENIED))
      << "not even the server itself makes the name twice";
  Recorder unnamed;
  EXPECT_EQ(unnamed.Listen(true), YY::Base::E_UNEXPECTED) << "before Create";
}

TEST_F(PipeServerTest, AfterStopNothingIsDelivered) {
  UniqueFd peer = Connect();
  ASSERT_EQ(server_.Stop(), 0);
  EXPECT_EQ(server_.Stop(), YY::Base::E_UNEXPECTED);
  Write(peer, Frame("{}"));
  peer = UniqueFd();
  win::MessageLoop().run_until_idle();
  EXPECT_EQ(server_.Count("message"), 0);
  EXPECT_EQ(server_.Count("disconnected"), 0);
}

// A child that connects with the effective user "nobody" (keeping its
// capabilities, so the private folder does not stop it first) and reports
// whether the server ever answered: 0 when the connection was closed on it
// without a byte.
int ConnectAsNobody(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::prctl(PR_SET_SECUREBITS, SECBIT_NO_SETUID_FIXUP) != 0 || ::setresuid(-1, 65534, -1) != 0)
      ::_exit(10);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      ::_exit(11);
    char byte = 0;
    timeval wait{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const ssize_t got = ::read(fd, &byte, 1);
    ::_exit(got == 0 || (got < 0 && errno == ECONNRESET) ? 0 : 12);
  }
  // The child gives up after its own five seconds; this waits a little longer.
  int status = 0;
  for (int round = 0; round < 800; ++round) {
    win::MessageLoop().run_until_idle();
    if (::waitpid(child, &status, WNOHANG) == child)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::usleep(10000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return -1;
}

TEST_F(PipeServerTest, AClientOfAnotherUserIsTurnedAwayAndListeningGoesOn) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can connect as another user";
  EXPECT_EQ(ConnectAsNobody(server_.path()), 0) << "closed without an answer";
  win::MessageLoop().run_until_idle();
  EXPECT_EQ(server_.Count("connected"), 0);
  UniqueFd peer = Connect();
  EXPECT_EQ(server_.Count("connected"), 1) << "the next client of this user gets through";
}

}  // namespace
}  // namespace roro_vov_ozo
