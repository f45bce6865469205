#include "pageipc/ipc_message_dispatcher.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "yybase/threading/thread_runner_fixture.h"

namespace Webarbor::Ipc {
namespace {

using vq::platform::UniqueFd;
using YY::Base::Memory::MakeRefPtr;
using YY::Base::Memory::RefPtr;

std::string Bytes(const IpcMessage& m) { return std::string(m.GetString(), m.GetLength()); }

// `count` little-endian bytes of v.
std::string Le(uint64_t v, int count) {
  std::string b;
  for (int i = 0; i < count; ++i)
    b += static_cast<char>(v >> (8 * i));
  return b;
}

IpcMessage Named(const char* name, uint64_t id = 0) {
  IpcMessage m;
  IpcBeginMessage(m);
  IpcWriteName(m, name, std::strlen(name));
  IpcFinishMessage(m);
  if (id != 0)
    IpcSetRequestId(m, id);
  return m;
}

// Records what it is given; both of its callbacks throw afterwards, which
// the dispatcher must swallow.
class Recorder final : public IpcMessageDispatcher {
 public:
  Recorder()
      : IpcMessageDispatcher([this](uint32_t error) {
          errors.push_back(error);
          throw std::runtime_error("error handler");
        }) {}

  bool OnIpcMessage(const IpcReceivedMessage& message, HRESULT& result) override {
    EXPECT_FALSE(inside) << "messages are handled one at a time";
    inside = true;
    names.emplace_back(message.name);
    buffers.push_back(message.buffer);
    if (handler)
      handler(message, result);
    inside = false;
    return true;
  }

  std::vector<uint32_t> errors;
  std::vector<std::string> names;
  std::vector<IpcMessage> buffers;
  std::function<void(const IpcReceivedMessage&, HRESULT&)> handler;
  bool inside = false;
};

class IpcDispatcherTest : public YY::Base::Threading::testing::ThreadRunnerFixture {
 protected:
  void SetUp() override {
    ThreadRunnerFixture::SetUp();
    Reconnect();
  }
  void TearDown() override {
    dispatcher_.Reset();
    ThreadRunnerFixture::TearDown();
  }

  // A fresh dispatcher on one end of a fresh socket pair; peer_ is the test's.
  void Reconnect() {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ours_ = UniqueFd(pair[0]);
    peer_ = UniqueFd(pair[1]);
    dispatcher_ = MakeRefPtr<Recorder>();
  }
  void Open() {
    ASSERT_TRUE(dispatcher_->SetPipe(std::move(ours_)));
    dispatcher_->StartIpcLoop();
  }
  void PeerWrite(const std::string& bytes) const {
    ASSERT_EQ(::write(peer_.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string PeerRead(size_t count) const {
    std::string bytes(count, '\0');
    size_t got = 0;
    while (got < count) {
      const ssize_t n = ::read(peer_.get(), bytes.data() + got, count - got);
      if (n <= 0)
        break;
      got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return bytes;
  }

  // Reads `count` bytes while the dispatcher's thread runs, so writes that
  // need it go on meanwhile; time moves a millisecond whenever nothing came,
  // as it would for a real reader, so nothing waits on a frozen clock.
  std::string PeerReadPumping(size_t count) {
    std::string bytes;
    PumpUntil([&] {
      char chunk[64 * 1024];
      for (;;) {
        const size_t want = std::min(sizeof chunk, count - bytes.size());
        const ssize_t n = want == 0 ? 0 : ::recv(peer_.get(), chunk, want, MSG_DONTWAIT);
        if (n <= 0) {
          if (bytes.size() == count)
            return true;
          // The dispatcher's thread writes without waking this loop: wait a
          // little for the socket, then come round again rather than sleep
          // in the loop until some message happens to arrive.
          pollfd readable{peer_.get(), POLLIN, 0};
          ::poll(&readable, 1, 10);
          Advance(1);
          vq::win::post_thread_message(vq::win::get_current_thread_id(), vq::win::WM_NULL, 0, 0);
          return false;
        }
        bytes.append(chunk, static_cast<size_t>(n));
      }
    });
    return bytes;
  }

  UniqueFd ours_, peer_;
  RefPtr<Recorder> dispatcher_;
};

TEST_F(IpcDispatcherTest, MessagesPostedWhileClosedAreWrittenInPostingOrderOnceItOpens) {
  const IpcMessage messages[] = {Named("First"), Named("Second"), Named("Third")};
  std::string expected;
  for (const IpcMessage& m : messages) {
    EXPECT_EQ(dispatcher_->PostIpcMessage(m), YY::Base::E_PENDING);
    expected += Bytes(m);
  }
  Open();
  EXPECT_EQ(PeerRead(expected.size()), expected);
  EXPECT_EQ(dispatcher_->PostIpcMessage(Named("Fourth")), YY::Base::S_OK) << "open: written at once";
  EXPECT_EQ(PeerRead(Bytes(Named("Fourth")).size()), Bytes(Named("Fourth")));
  // Counted while they wait and no longer once written, like any other.
  PumpUntil([&] { return dispatcher_->HeldBytes() == 0; });
}

TEST_F(IpcDispatcherTest, TheReplyRoundTripsBetweenTwoDispatchersAndCompletesItsRequest) {
  int other_pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, other_pair), 0);
  auto answering = MakeRefPtr<Recorder>();
  ASSERT_TRUE(answering->SetPipe(UniqueFd(other_pair[1])));
  answering->StartIpcLoop();
  ASSERT_TRUE(dispatcher_->SetPipe(UniqueFd(other_pair[0])));
  dispatcher_->StartIpcLoop();

  std::optional<HRESULT> result;
  bool cursor_empty = false;
  dispatcher_->AddPendingRequest(7, [&](HRESULT hr, IpcItemCursor cursor) {
    result = hr;
    cursor_empty = cursor.IsEmpty();
    throw std::runtime_error("completion");
  });
  const IpcMessage reply = BuildReplyIpcMessage(7, YY::Base::E_INVALIDARG);
  ASSERT_EQ(reply.GetLength(), 92u);
  EXPECT_EQ(answering->PostIpcMessage(BuildReplyIpcMessage(8, YY::Base::S_OK)), YY::Base::S_OK);
  EXPECT_EQ(answering->PostIpcMessage(reply), YY::Base::S_OK);
  PumpUntil([&] { return result.has_value(); });
  EXPECT_EQ(*result, YY::Base::E_INVALIDARG);
  EXPECT_TRUE(cursor_empty) << "nothing follows the result";
  EXPECT_TRUE(dispatcher_->names.empty()) << "answers are not handed to the owner";
  EXPECT_TRUE(dispatcher_->errors.empty()) << "an answer nobody waits for is ignored";

  // A request the other side does not know is answered E_NOTIMPL.
  result.reset();
  answering->AddPendingRequest(9, [&](HRESULT hr, IpcItemCursor) { result = hr; });
  answering->PostIpcMessage(Named("IPC_Process_Unknown", 9));
  PumpUntil([&] { return result.has_value(); });
  EXPECT_EQ(*result, YY::Base::E_NOTIMPL);
  EXPECT_EQ(dispatcher_->names, std::vector<std::string>{"IPC_Process_Unknown"});
}

TEST_F(IpcDispatcherTest, ARequestIsAnsweredWhenItsResultIsNotZeroAndItAskedForAnAnswer) {
  Open();
  dispatcher_->handler = [](const IpcReceivedMessage& m, HRESULT& result) {
    if (m.name == "Fails")
      result = YY::Base::E_INVALIDARG;
    else if (m.name == "Succeeds")
      result = YY::Base::S_OK;
  };
  struct Case {
    const char* name;
    std::string request;
    std::optional<IpcMessage> answer;
  } cases[] = {
      {"unknown, no answer asked", Bytes(Named("Unknown")), std::nullopt},
      {"handled with 0", Bytes(Named("Succeeds", 3)), std::nullopt},
      {"failed", Bytes(Named("Fails", 4)), BuildReplyIpcMessage(4, YY::Base::E_INVALIDARG)},
      {"unknown", Bytes(Named("Unknown", 5)), BuildReplyIpcMessage(5, YY::Base::E_NOTIMPL)},
      {"header only", Le(16, 4) + Le(0, 4) + Le(6, 8), BuildReplyIpcMessage(6, YY::Base::E_NOTIMPL)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A marker the owner fails follows, so its answer comes behind whatever
    // the case answers.
    PeerWrite(c.request + Bytes(Named("Fails", 99)));
    const size_t handled = dispatcher_->names.size() + 2;
    PumpUntil([&] { return dispatcher_->names.size() == handled; });
    std::string expected = c.answer ? Bytes(*c.answer) : std::string();
    expected += Bytes(BuildReplyIpcMessage(99, YY::Base::E_INVALIDARG));
    EXPECT_EQ(PeerRead(expected.size()), expected);
  }
  EXPECT_TRUE(dispatcher_->errors.empty());
}

TEST_F(IpcDispatcherTest, ABrokenOrMalformedStreamGivesOneErrorFailsWhatIsPendingAndCloses) {
  auto size_word = [](uint32_t v) { return Le(v, 4); };
  struct Case {
    const char* name;
    std::string bytes;  // then the peer closes its end when `close` says so
    bool close;
    uint32_t error;
  } cases[] = {
      {"peer closes between messages", "", true, 109},
      {"size word cut short", std::string(2, '\x20'), true, 109},
      {"size below the header", size_word(15), false, 11},
      {"size zero", size_word(0), false, 11},
      {"size above the 16 MiB cap", size_word((16u << 20) + 1), false, 11},
      {"size word 2^32 - 1", size_word(0xFFFFFFFF), false, 11},
      {"message cut short", size_word(40) + std::string(20, '\0'), true, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reconnect();
    Open();
    std::vector<HRESULT> completions;
    dispatcher_->AddPendingRequest(1, [&](HRESULT hr, IpcItemCursor cursor) {
      completions.push_back(hr);
      EXPECT_TRUE(cursor.IsEmpty());
    });
    PeerWrite(c.bytes);
    if (c.close)
      peer_.reset();
    PumpUntil([&] { return !dispatcher_->errors.empty(); });
    Pump();
    EXPECT_EQ(dispatcher_->errors, std::vector<uint32_t>{c.error});
    EXPECT_EQ(completions, std::vector<HRESULT>{YY::Base::E_FAIL});
    EXPECT_FALSE(dispatcher_->IsPipeOpen());
    if (!c.close) {
      char byte;
      EXPECT_EQ(::read(peer_.get(), &byte, 1), 0) << "our end is closed";
    }
    EXPECT_EQ(dispatcher_->PostIpcMessage(Named("Later")), YY::Base::E_PENDING) << "closed: queued again";
    dispatcher_->OnIpcError(5);
    EXPECT_EQ(dispatcher_->errors.size(), 1u) << "errors while closed are ignored";
  }
}

TEST_F(IpcDispatcherTest, AFiveMebibyteMessageWrittenInFragmentsArrivesWhole) {
  std::u16string text(5u << 19, u'\0');  // 5 MiB of UTF-16
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(0x20 + i % 0xD000);
  IpcMessage big;
  IpcBeginMessage(big, 16 + IpcNameItemSize(3) + IpcWideTextItemSize(text.size()));
  IpcWriteName(big, "Big", 3);
  IpcWriteWideText(big, text.data(), text.size());
  IpcFinishMessage(big);
  const std::string bytes = Bytes(big);
  Open();
  std::thread writer([&] {
    const size_t pieces[] = {1, 2, 5, 4093, 65536, 1 << 20};
    size_t at = 0;
    for (size_t i = 0; at < bytes.size(); ++i) {
      const size_t n = std::min(pieces[i % std::size(pieces)], bytes.size() - at);
      for (size_t done = 0; done < n;) {
        const ssize_t w = ::write(peer_.get(), bytes.data() + at + done, n - done);
        ASSERT_GT(w, 0);
        done += static_cast<size_t>(w);
      }
      at += n;
    }
  });
  PumpUntil([&] { return !dispatcher_->names.empty(); });
  writer.join();
  ASSERT_EQ(dispatcher_->names, std::vector<std::string>{"Big"});
  EXPECT_TRUE(Bytes(dispatcher_->buffers[0]) == bytes);
  const IpcParsedMessage parsed = ParseIpcMessage(dispatcher_->buffers[0]);
  EXPECT_TRUE(IpcReadWideText(parsed.arguments).ToString() == text);
  EXPECT_TRUE(dispatcher_->errors.empty());
}

// Half a mebibyte a message; `number` makes each its own.
// A message `name` carrying `text`.
IpcMessage WithText(const char* name, std::u16string_view text) {
  IpcMessage m;
  IpcBeginMessage(m);
  IpcWriteName(m, name, std::strlen(name));
  IpcWriteWideText(m, text.data(), text.size());
  IpcFinishMessage(m);
  return m;
}

IpcMessage LargeAnswer(uint32_t number = 0) {
  std::u16string text(256 * 1024, u'x');
  text[0] = static_cast<char16_t>(number & 0xFFFF);
  text[1] = static_cast<char16_t>(number >> 16);
  return WithText("Answer", text);
}

TEST_F(IpcDispatcherTest, APeerThatNeverReadsIsRefusedPastTheBoundAndDroppedOnceItTakesNothing) {
  Open();
  std::vector<HRESULT> completions;
  dispatcher_->AddPendingRequest(1, [&](HRESULT hr, IpcItemCursor) { completions.push_back(hr); });
  const IpcMessage answer = LargeAnswer();
  HRESULT result = YY::Base::S_OK;
  int posted = 0;
  for (; posted < 200 && result == YY::Base::S_OK; ++posted) {
    result = dispatcher_->PostIpcMessage(answer);
    EXPECT_LE(dispatcher_->HeldBytes(), kMaxUnsentIpcBytes + 2 * answer.GetLength());
  }
  EXPECT_EQ(result, kIpcPeerBusy);
  EXPECT_GT(posted, 8) << "a burst fits";
  EXPECT_EQ(dispatcher_->PostIpcMessage(answer), kIpcPeerBusy) << "and nothing more is taken";
  EXPECT_LE(dispatcher_->HeldBytes(), kMaxUnsentIpcBytes + 2 * answer.GetLength());
  Pump();
  EXPECT_TRUE(dispatcher_->IsPipeOpen()) << "being behind alone ends nothing";

  Advance(kStalledPeerTimeoutMs);
  PumpUntil([&] { return !dispatcher_->errors.empty(); });
  EXPECT_EQ(dispatcher_->errors, std::vector<uint32_t>{YY::Base::ERROR_NOT_ENOUGH_QUOTA});
  EXPECT_EQ(completions, std::vector<HRESULT>{YY::Base::E_FAIL});
  EXPECT_EQ(dispatcher_->HeldBytes(), 0u) << "what waited is freed";
  EXPECT_FALSE(dispatcher_->IsPipeOpen());

  // The dispatcher's next connection starts afresh.
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  peer_ = UniqueFd(pair[1]);
  ASSERT_TRUE(dispatcher_->SetPipe(UniqueFd(pair[0])));
  dispatcher_->StartIpcLoop();
  EXPECT_EQ(dispatcher_->PostIpcMessage(Named("Fresh")), YY::Base::S_OK);
  EXPECT_EQ(PeerRead(Bytes(Named("Fresh")).size()), Bytes(Named("Fresh")));
}

TEST_F(IpcDispatcherTest, APeerThatReadsSlowlyKeepsItsConnectionAndLosesOnlyWhatCameWhileItWasBehind) {
  Open();
  std::vector<IpcMessage> accepted;
  uint32_t number = 0;
  constexpr size_t kRounds = 4;
  for (size_t round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    HRESULT result = YY::Base::S_OK;
    while (result == YY::Base::S_OK) {
      IpcMessage answer = LargeAnswer(number++);
      result = dispatcher_->PostIpcMessage(answer);
      if (result == YY::Base::S_OK)
        accepted.push_back(std::move(answer));
    }
    ASSERT_EQ(result, kIpcPeerBusy);
    // The peer takes one message's worth within each watch, never more.
    const size_t held = dispatcher_->HeldBytes();
    ASSERT_EQ(PeerReadPumping(accepted[round].GetLength()), Bytes(accepted[round]));
    PumpUntil([&] { return dispatcher_->HeldBytes() < held; });
    Advance(kStalledPeerTimeoutMs);
    Pump();
    ASSERT_TRUE(dispatcher_->errors.empty());
    ASSERT_TRUE(dispatcher_->IsPipeOpen());
  }
  // Everything accepted reaches it whole, in order, and nothing else does.
  ASSERT_GT(accepted.size(), kRounds + 1);
  for (size_t i = kRounds; i < accepted.size(); ++i)
    ASSERT_EQ(PeerReadPumping(accepted[i].GetLength()), Bytes(accepted[i])) << "message " << i;
  Pump();
  char more = 0;
  EXPECT_EQ(::recv(peer_.get(), &more, 1, MSG_DONTWAIT), -1) << "a message it was refused came after all";
  EXPECT_EQ(dispatcher_->HeldBytes(), 0u);
  EXPECT_TRUE(dispatcher_->errors.empty());
}

TEST_F(IpcDispatcherTest, APeerReadingOneLargeMessageSlowlyIsKeptAcrossWatchesAndDroppedOnceItStops) {
  Open();
  // A message as large as a message may be, then a burst behind it until
  // one is refused, which starts the watch.
  const IpcMessage big = WithText("Big", std::u16string((kIpcMaxMessageSize - 64) / 2, u'x'));
  ASSERT_LE(big.GetLength(), kIpcMaxMessageSize);
  const std::string big_bytes = Bytes(big);
  ASSERT_EQ(dispatcher_->PostIpcMessage(big), YY::Base::S_OK);
  const IpcMessage answer = LargeAnswer();
  HRESULT result = YY::Base::S_OK;
  while (result == YY::Base::S_OK)
    result = dispatcher_->PostIpcMessage(answer);
  ASSERT_EQ(result, kIpcPeerBusy);

  // Within each watch the peer takes a sliver of the message, far from all
  // of it, as a reader at a few tens of kilobytes a second would (more than
  // the socket holds, so the write goes on meanwhile).
  constexpr size_t kSliver = 512 * 1024;
  size_t read = 0;
  for (int watch = 0; watch < 4; ++watch) {
    SCOPED_TRACE(watch);
    const uint64_t taken = dispatcher_->TakenBytes();
    ASSERT_EQ(PeerReadPumping(kSliver), big_bytes.substr(read, kSliver));
    read += kSliver;
    PumpUntil([&] { return dispatcher_->TakenBytes() > taken; });
    Advance(kStalledPeerTimeoutMs);
    Pump();
    ASSERT_TRUE(dispatcher_->errors.empty());
    ASSERT_TRUE(dispatcher_->IsPipeOpen());
    ASSERT_EQ(dispatcher_->PostIpcMessage(answer), kIpcPeerBusy) << "still behind: the next watch starts";
  }
  ASSERT_LT(read, big_bytes.size()) << "the message was never written whole";

  // Then it takes nothing more.
  Advance(kStalledPeerTimeoutMs);
  PumpUntil([&] { return !dispatcher_->errors.empty(); });
  EXPECT_EQ(dispatcher_->errors, std::vector<uint32_t>{YY::Base::ERROR_NOT_ENOUGH_QUOTA});
  EXPECT_FALSE(dispatcher_->IsPipeOpen());
  EXPECT_EQ(dispatcher_->HeldBytes(), 0u);
}

TEST_F(IpcDispatcherTest, AMessageAboveTheLimitIsRefusedAndTheConnectionGoesOn) {
  Open();
  const IpcMessage huge = WithText("Huge", std::u16string(kIpcMaxMessageSize / 2, u'x'));
  ASSERT_GT(huge.GetLength(), kIpcMaxMessageSize);
  EXPECT_EQ(dispatcher_->PostIpcMessage(huge), kIpcMessageTooLarge);
  EXPECT_EQ(dispatcher_->PostIpcMessage(Named("Next")), YY::Base::S_OK);
  EXPECT_EQ(PeerRead(Bytes(Named("Next")).size()), Bytes(Named("Next")));
  EXPECT_TRUE(dispatcher_->IsPipeOpen());
}

TEST_F(IpcDispatcherTest, MessagesArrivingTogetherAreHandledOneAtATimeInOrder) {
  Open();
  std::vector<size_t> handled_before;  // messages handled when each handler ran
  dispatcher_->handler = [&](const IpcReceivedMessage&, HRESULT&) {
    handled_before.push_back(dispatcher_->names.size() - 1);
  };
  PeerWrite(Bytes(Named("A")) + Bytes(Named("B")) + Bytes(Named("C")));
  PumpUntil([&] { return dispatcher_->names.size() == 3; });
  EXPECT_EQ(dispatcher_->names, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(handled_before, (std::vector<size_t>{0, 1, 2}));
}

}  // namespace
}  // namespace Webarbor::Ipc
