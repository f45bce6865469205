#include "yybase/io/async_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/fd/unique_fd.h"
#include "platform/thread/address_wait.h"
#include "platform/window/errors.h"
#include "yybase/base/exception.h"
#include "yybase/threading/dispatch.h"
#include "yybase/threading/thread_runner_fixture.h"

namespace YY::Base::IO {
namespace {

using Memory::RefPtr;
using Threading::AsyncStatus;
using vq::platform::UniqueFd;

class AsyncFileTest : public Threading::testing::ThreadRunnerFixture {
 protected:
  void SetUp() override {
    ThreadRunnerFixture::SetUp();
    Connect();
  }

  // A fresh connected pair: ours_ for the transfers, peer_ for the test.
  void Connect() {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ours_ = UniqueFd(pair[0]);
    peer_ = UniqueFd(pair[1]);
    ASSERT_TRUE(Threading::TaskRunnerDispatch::Get().BindIo(ours_.get()));
    file_ = AsyncFile(ours_.get());
  }

  std::string PeerRead(size_t count) {
    std::string text(count, '\0');
    size_t got = 0;
    while (got < count) {
      const ssize_t n = ::read(peer_.get(), text.data() + got, count - got);
      if (n <= 0)
        break;
      got += static_cast<size_t>(n);
    }
    text.resize(got);
    return text;
  }

  UniqueFd ours_, peer_;
  AsyncFile file_;
};

struct Call {
  int calls = 0;
  long code = -1;
  unsigned int bytes = 0;
  std::thread::id thread;
};

std::function<void(long, unsigned int)> Recorder(Call& call) {
  return [&call](long code, unsigned int bytes) {
    ++call.calls;
    call.code = code;
    call.bytes = bytes;
    call.thread = std::this_thread::get_id();
  };
}

TEST_F(AsyncFileTest, AReadOfAStreamWhosePeerClosedCallsBackWithBrokenPipe) {
  struct Case {
    const char* name;
    bool closed_before;
  } cases[] = {{"closed before the read: at once", true}, {"closed while it waits: later, on the runner", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Connect();
    if (c.closed_before)
      peer_.reset();
    char buffer[8];
    Call call;
    EXPECT_EQ(file_.AsyncRead(0, buffer, sizeof(buffer), Recorder(call)), 0);
    EXPECT_EQ(call.calls, c.closed_before ? 1 : 0);
    peer_.reset();
    PumpUntil([&] { return call.calls == 1; });
    EXPECT_EQ(call.code, 109);
    EXPECT_EQ(call.bytes, 0u);
    EXPECT_EQ(call.thread, std::this_thread::get_id());
  }
}

TEST_F(AsyncFileTest, AReadCompletesWithWhatIsThereAndZeroBytesReportTheirReason) {
  ASSERT_EQ(::write(peer_.get(), "abc", 3), 3);
  char buffer[16];
  RefPtr<FileIoAsyncOperation> op = file_.ReadAsync(0, buffer, sizeof(buffer));
  ASSERT_EQ(op->GetStatus(), AsyncStatus::Completed) << "data was there: done at once";
  EXPECT_EQ(op->GetResults(), 3u);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  EXPECT_EQ(op->GetStrongCount(), 1) << "a transfer done at once leaves no reference behind";

  peer_.reset();
  op = file_.ReadAsync(0, buffer, sizeof(buffer));
  vq::win::set_last_error(0);
  EXPECT_EQ(op->GetResults(), 0u);
  EXPECT_EQ(vq::win::get_last_error(), 109u);
}

TEST_F(AsyncFileTest, AWriteLargerThanTheSocketTakesCompletesOnceAllIsOut) {
  std::string data(4 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>(i * 7 + i / 251);
  RefPtr<FileIoAsyncOperation> op = file_.WriteAsync(0, data.data(), static_cast<uint32_t>(data.size()));
  EXPECT_EQ(op->GetStatus(), AsyncStatus::Started) << "the socket cannot take it all at once";
  std::string received;
  std::thread reader([&] { received = PeerRead(data.size()); });
  EXPECT_EQ(op->GetResults(), data.size());
  reader.join();
  EXPECT_TRUE(received == data);
}

TEST_F(AsyncFileTest, CancelingAPendingReadTakesNothingFromTheStream) {
  char buffer[4];
  RefPtr<FileIoAsyncOperation> op = file_.ReadAsync(0, buffer, sizeof(buffer));
  ASSERT_EQ(op->GetStatus(), AsyncStatus::Started);
  EXPECT_TRUE(op->Cancel());
  EXPECT_EQ(op->GetStatus(), AsyncStatus::Canceled);
  EXPECT_EQ(op->GetErrorCode(), static_cast<HRESULT>(0x800704C7));
  EXPECT_THROW(op->GetResults(), OperationCanceledException);
  EXPECT_FALSE(op->Cancel());

  ASSERT_EQ(::write(peer_.get(), "wxyz", 4), 4);
  RefPtr<FileIoAsyncOperation> next = file_.ReadAsync(0, buffer, sizeof(buffer));
  EXPECT_EQ(next->GetResults(), 4u);
  EXPECT_EQ(std::string(buffer, 4), "wxyz");
  EXPECT_FALSE(next->Cancel()) << "a finished transfer stays finished";
  EXPECT_EQ(next->GetStatus(), AsyncStatus::Completed);
}

TEST_F(AsyncFileTest, ATokenCancelsBeforeTheStartOrWhileTheTransferWaits) {
  char buffer[4];
  auto early = Memory::MakeRefPtr<Threading::CancellationTokenSource>();
  early->Cancel();
  ASSERT_EQ(::write(peer_.get(), "data", 4), 4);
  RefPtr<FileIoAsyncOperation> refused = AsyncRead(file_, 0, buffer, sizeof(buffer), early);
  EXPECT_EQ(refused->GetStatus(), AsyncStatus::Canceled);
  RefPtr<FileIoAsyncOperation> drain = file_.ReadAsync(0, buffer, sizeof(buffer));
  EXPECT_EQ(drain->GetResults(), 4u) << "no transfer was started: the data is still there";

  auto later = Memory::MakeRefPtr<Threading::CancellationTokenSource>();
  RefPtr<FileIoAsyncOperation> waiting = AsyncRead(file_, 0, buffer, sizeof(buffer), later);
  ASSERT_EQ(waiting->GetStatus(), AsyncStatus::Started);
  later->Cancel();
  EXPECT_THROW(waiting->WaitTask(), OperationCanceledException) << "the token's request counts at once";
  // The transfer itself is stopped on a pool thread.
  while (waiting->GetErrorCode() == E_PENDING)
    (void)vq::platform::wait_on_address(waiting->ErrorCodeWord(), E_PENDING);
  EXPECT_EQ(waiting->GetStatus(), AsyncStatus::Canceled);
  ASSERT_EQ(::write(peer_.get(), "more", 4), 4);
  EXPECT_EQ(file_.ReadAsync(0, buffer, sizeof(buffer))->GetResults(), 4u) << "and it took nothing";
}

TEST(AsyncFileOfARegularFile, TransfersAtTheirOffsetsAndReadsPastTheEndAsEndOfFile) {
  FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  AsyncFile file(::fileno(stream));
  EXPECT_EQ(file.WriteAsync(4, "tail", 4)->GetResults(), 4u);
  EXPECT_EQ(file.WriteAsync(0, "head", 4)->GetResults(), 4u);
  char buffer[8];
  EXPECT_EQ(file.ReadAsync(2, buffer, 4)->GetResults(), 4u);
  EXPECT_EQ(std::string(buffer, 4), "adta");
  vq::win::set_last_error(0);
  EXPECT_EQ(file.ReadAsync(8, buffer, 4)->GetResults(), 0u);
  EXPECT_EQ(vq::win::get_last_error(), 38u);
  std::fclose(stream);
}

}  // namespace
}  // namespace YY::Base::IO
