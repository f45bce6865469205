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

#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/log_capture_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/ipc/user_socket.h"
#include "platform/text/utf.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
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
  HRESULT on_message(uint64_t client, const std::string& text) override {
    events.push_back({"message", client, text});
    return 0;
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
  UniqueFd Connect() {
    const int before = server_.Count("connected");
    vq::platform::Connection c = vq::platform::connect_user_socket(server_.path(), vq::platform::deadline_after(2s));
    EXPECT_EQ(c.status, vq::platform::ConnectStatus::connected);
    EXPECT_TRUE(PumpUntil([&] { return server_.Count("connected") == before + 1; }));
    return std::move(c.fd);
  }
  uint64_t LastClient() const {
    for (auto it = server_.events.rbegin(); it != server_.events.rend(); ++it) {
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
  const std::u16string dropped = u"connection " + vq::text::widen_ascii(std::to_string(stalled_id)) + u" is dropped";
  bool logged = false;
  for (const vq::testing::LogLine& line : vq::testing::LogCapture::LinesSince(mark))
    logged = logged || (line.function == u"roro_vov_ozo::pipe::DropStalledPeer" && line.message.starts_with(dropped));
  EXPECT_TRUE(logged);

  ASSERT_EQ(server_.Broadcast("{}"), 0);
  EXPECT_EQ(Read(reading, 22), Frame("{}")) << "the reading client is served on";
  EXPECT_TRUE(server_.IsConnected(reading_id));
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
