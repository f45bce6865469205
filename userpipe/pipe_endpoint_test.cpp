#include "userpipe/pipe_endpoint.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock/scoped_manual_clock.h"
#include "platform/fd/nonblocking_io.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/ipc/pipe_listener.h"
#include "platform/ipc/user_socket.h"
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

constexpr char16_t kName[] = u"Zel_NuvLoginServerPipe_Test";

class Recorder final : public client {
 public:
  HRESULT OnMessage(uint64_t connection, const std::string& payload) override {
    messages.push_back(payload);
    last_message_connection = connection;
    return 0;
  }
  HRESULT OnConnected(uint64_t connection) override {
    ++connected;
    last_connection = connection;
    return 0;
  }
  HRESULT OnDisconnected(uint64_t connection) override {
    ++disconnected;
    disconnected_connection = connection;
    reconnect_inside_disconnect = Connect();
    return 0;
  }
  std::vector<std::string> messages;
  int connected = 0;
  int disconnected = 0;
  uint64_t last_connection = 0;
  uint64_t last_message_connection = 0;
  uint64_t disconnected_connection = 0;
  HRESULT reconnect_inside_disconnect = 0;
};

using vq::win::testing::PumpUntil;

std::string Frame(std::string_view payload) {
  const std::vector<char> frame = BuildPipeFrame(payload);
  return std::string(frame.begin(), frame.end());
}

class PipeEndpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(temp_.path().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", temp_.path().c_str(), 1);
    ASSERT_EQ(client_.Create(kName), 0);
  }

  void Listen() {
    int error = 0;
    listener_ = vq::platform::PipeListener::create(PipeNameOf(kName), &error);
    ASSERT_TRUE(listener_) << error;
  }
  // A connected client and the server's end of its connection.
  void ConnectPeer() { ConnectPeer(client_); }
  void ConnectPeer(Recorder& client) {
    Listen();
    ASSERT_EQ(client.Connect(), 0);
    int error = 0;
    peer_ = listener_->accept(&error);
    ASSERT_TRUE(peer_.valid()) << error;
  }
  void PeerWrites(const std::string& bytes) {
    ASSERT_TRUE(vq::platform::send_all(peer_.get(), bytes.data(), bytes.size(), vq::platform::deadline_after(2s)));
  }
  void ExpectOneDisconnect() { ExpectOneDisconnect(client_); }
  static void ExpectOneDisconnect(Recorder& client) {
    ASSERT_TRUE(PumpUntil([&] { return client.disconnected > 0; }));
    win::MessageLoop().run_until_idle();
    EXPECT_EQ(client.disconnected, 1);
    EXPECT_EQ(client.disconnected_connection, client.last_connection);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(client.reconnect_inside_disconnect, kAlreadyExists) << "the old pipe is held while observers run";
  }

  vq::platform::ScopedTempFolder temp_;
  Recorder client_;
  std::shared_ptr<vq::platform::PipeListener> listener_;
  UniqueFd peer_;
};

TEST_F(PipeEndpointTest, FramesSplitOrJoinedAcrossWritesArriveWholeAndInOrder) {
  ConnectPeer();
  EXPECT_EQ(client_.connected, 1);
  const std::string first = Frame("{\"pipeMsgType\":1}");
  PeerWrites(first.substr(0, 9));
  win::MessageLoop().run_until_idle();
  PeerWrites(first.substr(9) + Frame("") + Frame("{\"b\":2}"));
  ASSERT_TRUE(PumpUntil([&] { return client_.messages.size() == 3; }));
  EXPECT_EQ(client_.messages, (std::vector<std::string>{"{\"pipeMsgType\":1}", "", "{\"b\":2}"}));
  EXPECT_EQ(client_.last_message_connection, client_.last_connection);
  EXPECT_EQ(client_.disconnected, 0);
}

TEST_F(PipeEndpointTest, BadFramesDropTheConnectionOnce) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string oversized = Frame("");
  oversized[4] = 1;  // 4 MiB + 1
  oversized[6] = 0x40;
  const Case cases[] = {
      {"bad magic", "PIPX" + Frame("{}").substr(4)},
      {"declared length over the cap", oversized},
      {"a good frame, then bad magic", Frame("ok") + std::string(20, 'Q')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder client;
    ASSERT_EQ(client.Create(kName), 0);
    ConnectPeer(client);
    PeerWrites(c.bytes);
    ExpectOneDisconnect(client);
    EXPECT_TRUE(client.messages.empty() || client.messages == std::vector<std::string>{"ok"});
    listener_.reset();
  }
}

TEST_F(PipeEndpointTest, APeerThatLeavesEndsTheConnectionOnceEvenWithAWriteFailingToo) {
  ConnectPeer();
  peer_ = UniqueFd();
  EXPECT_EQ(client_.Send("{\"pipeMsgType\":1}"), 0) << "the write is only started here";
  ExpectOneDisconnect();
  EXPECT_EQ(client_.Send("{}"), kNotConnected);
}

TEST_F(PipeEndpointTest, ACompletionOfAnEarlierConnectionLeavesTheCurrentOneAlone) {
  ConnectPeer();
  const uint64_t current = client_.last_connection;
  for (PipeIoRequest::Kind kind : {PipeIoRequest::kRead, PipeIoRequest::kWrite}) {
    auto stale = std::make_unique<PipeIoRequest>();
    stale->kind = kind;
    stale->error = 109;  // the earlier connection's peer went away
    stale->connection = current - 1;
    client_.OnIoComplete(stale.release());
  }
  EXPECT_TRUE(client_.IsConnected());
  EXPECT_EQ(client_.disconnected, 0);
  PeerWrites(Frame("{}"));
  ASSERT_TRUE(PumpUntil([&] { return client_.messages.size() == 1; })) << "still reading";
}

TEST_F(PipeEndpointTest, AServerThatNeverReadsIsDroppedOnceItsFramesPassTheBound) {
  ConnectPeer();
  const std::string text(1024 * 1024, 't');
  HRESULT result = 0;
  for (int i = 0; i < 64 && result == 0; ++i) {
    result = client_.Send(text);
    EXPECT_LE(client_.HeldBytes(), kMaxUnsentBytes + 2 * (text.size() + 20) + kPipeReadChunk);
  }
  EXPECT_EQ(result, kPeerNotReading);
  EXPECT_EQ(client_.Send("{}"), kPeerNotReading) << "nothing more is queued";
  ExpectOneDisconnect();
  EXPECT_EQ(client_.Send("{}"), kNotConnected);
}

TEST_F(PipeEndpointTest, SendWritesOneFrame) {
  ConnectPeer();
  ASSERT_EQ(client_.Send("{\"a\":\"\xE4\xB8\xAD\"}"), 0);
  const std::string expected = Frame("{\"a\":\"\xE4\xB8\xAD\"}");
  std::string got(expected.size(), '\0');
  ASSERT_TRUE(vq::platform::receive_exact(peer_.get(), got.data(), got.size(), vq::platform::deadline_after(2s)));
  EXPECT_EQ(got, expected);
  win::MessageLoop().run_until_idle();
  EXPECT_TRUE(client_.IsConnected());
}

TEST_F(PipeEndpointTest, RefusedCalls) {
  EXPECT_EQ(client_.Create(kName), kAlreadyExists);
  EXPECT_EQ(client_.Send("{}"), kNotConnected);
  EXPECT_EQ(client_.Connect(), YY::Base::HRESULT_FROM_WIN32(YY::Base::ERROR_FILE_NOT_FOUND)) << "nobody serves";
  EXPECT_EQ(client_.connected, 0);
  ConnectPeer();
  EXPECT_EQ(client_.Connect(), kAlreadyExists);
  Recorder unnamed;
  EXPECT_EQ(unnamed.Create(u""), YY::Base::E_INVALIDARG);
  client_.Destroy();
  EXPECT_EQ(client_.Create(kName), 0) << "a destroyed endpoint can be created again";
}

TEST_F(PipeEndpointTest, TheReconnectTimerRetriesEveryHalfSecondUntilTheServerListens) {
  vq::platform::ScopedManualClock clock(vq::platform::Nanos{1'000'000'000});
  ASSERT_NE(client_.Connect(), 0);
  win::set_timer(client_.window(), kReconnectTimerId, kReconnectIntervalMs, nullptr);
  clock.advance(500ms);
  win::MessageLoop().run_until_idle();
  EXPECT_EQ(client_.connected, 0) << "still nobody there";
  Listen();
  clock.advance(499ms);
  win::MessageLoop().run_until_idle();
  EXPECT_EQ(client_.connected, 0) << "not before the next half second";
  clock.advance(1ms);
  win::MessageLoop().run_until_idle();
  EXPECT_EQ(client_.connected, 1);
  clock.advance(2000ms);
  win::MessageLoop().run_until_idle();
  EXPECT_EQ(client_.connected, 1) << "the timer died with the success";
}

// An owner that counts the ends of its pipes' writes and leaves the rest to
// the test.
class WriteCounter final : public base {
 public:
  HRESULT OnIoComplete(PipeIoRequest* request) override {
    const std::unique_ptr<PipeIoRequest> owned(request);
    writes_done += owned->kind == PipeIoRequest::kWrite && owned->error == 0 ? 1 : 0;
    return 0;
  }
  int writes_done = 0;
};

TEST_F(PipeEndpointTest, UnreadBytesAreWhatThePeersEndHasNotTakenCountedFromWhenItStoppedTaking) {
  WriteCounter owner;
  ASSERT_EQ(owner.Create(u"Zel_NuvLoginServerPipe_Unread"), 0);
  int ends[2] = {-1, -1};
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  UniqueFd peer(ends[1]);
  ASSERT_TRUE(vq::platform::set_nonblocking(ends[0]));
  pipe end(UniqueFd(ends[0]), &owner);
  const auto bytes = [](const std::string& text) { return std::vector<char>(text.begin(), text.end()); };
  const auto peer_takes = [&](const std::string& expected) {
    std::string got(expected.size(), '\0');
    ASSERT_TRUE(vq::platform::receive_exact(peer.get(), got.data(), got.size(), vq::platform::deadline_after(5s)));
    EXPECT_TRUE(got == expected);
  };
  const std::chrono::nanoseconds t0 = 1s;

  // The peer's end takes an answer as it is written; the one behind it waits
  // for this thread, not for the peer.
  const std::string answer = Frame(std::string(300, 'a'));
  ASSERT_EQ(end.PostWrite(bytes(answer)), 0);
  ASSERT_EQ(end.PostWrite(bytes(answer)), 0);
  EXPECT_EQ(end.UnsentBytes(), 2 * answer.size()) << "until the end of the write reaches this thread";
  EXPECT_EQ(end.UnreadBytes(), 0u);
  end.WatchUnread(t0);
  EXPECT_EQ(end.UnreadFor(t0 + 1h), 0ns);
  ASSERT_TRUE(PumpUntil([&] { return owner.writes_done == 1; }));
  end.OnWriteDone();
  ASSERT_TRUE(PumpUntil([&] { return owner.writes_done == 2; }));
  end.OnWriteDone();
  peer_takes(answer + answer);

  // Two large frames, which the peer leaves unread for a while.
  const std::string large = Frame(std::string(kMaxPipePayload, 'l'));
  ASSERT_EQ(end.PostWrite(bytes(large)), 0);
  ASSERT_EQ(end.PostWrite(bytes(large)), 0);
  EXPECT_GT(end.UnreadBytes(), large.size()) << "the rest of the first and all of the second";
  EXPECT_LT(end.UnreadBytes(), 2 * large.size()) << "its socket took the start of the first";
  end.WatchUnread(t0 + 2s);
  EXPECT_EQ(end.UnreadFor(t0 + 2s), 0ns) << "counted from the first look that finds bytes unread";
  end.WatchUnread(t0 + 4s);
  EXPECT_EQ(end.UnreadFor(t0 + 5s), 3s) << "a look that finds nothing more taken keeps the count";

  peer_takes(large);
  ASSERT_TRUE(PumpUntil([&] { return owner.writes_done == 3; }));
  EXPECT_EQ(end.UnreadBytes(), 0u) << "the first went whole; the second waits for this thread";
  EXPECT_EQ(end.UnreadFor(t0 + 6s), 0ns);
  end.OnWriteDone();
  EXPECT_GT(end.UnreadBytes(), 0u);
  end.WatchUnread(t0 + 6s);
  EXPECT_EQ(end.UnreadFor(t0 + 9s), 3s) << "counted again from the look that saw it take more";

  peer_takes(large);
  ASSERT_TRUE(PumpUntil([&] { return owner.writes_done == 4; }));
  end.OnWriteDone();
  EXPECT_EQ(end.UnsentBytes(), 0u);
  EXPECT_EQ(end.UnreadBytes(), 0u);
  EXPECT_EQ(end.UnreadFor(t0 + 9s), 0ns);
}

}  // namespace
}  // namespace roro_vov_ozo
