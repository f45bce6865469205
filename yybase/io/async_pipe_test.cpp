#include "yybase/io/async_pipe.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <future>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/ipc/other_user_client_test_support.h"
#include "platform/ipc/pipe_listener.h"
#include "platform/ipc/user_socket.h"
#include "yybase/base/hresult.h"

namespace YY::Base::IO {
namespace {

using Threading::AsyncStatus;
using vq::platform::UniqueFd;

class AsyncPipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", temp_.path().c_str(), 1);
    uint32_t error = 1;
    pipe_ = AsyncPipe::Create(u"7.WebarborClient.test", &error);
    ASSERT_TRUE(pipe_.IsValid());
    ASSERT_EQ(error, 0u);
  }

  static UniqueFd ConnectClient() {
    return vq::platform::connect_user_socket(vq::platform::pipe_socket_path(u"7.WebarborClient.test"),
                                             vq::platform::deadline_after(std::chrono::milliseconds(1000)))
        .fd;
  }

  // The connection works both ways.
  static void ExpectConnected(UniqueFd server, const UniqueFd& client) {
    ASSERT_TRUE(server.valid());
    ASSERT_EQ(::write(client.get(), "ping", 4), 4);
    char text[4];
    ASSERT_EQ(::read(server.get(), text, 4), 4);
    EXPECT_EQ(std::string(text, 4), "ping");
  }

  vq::platform::ScopedTempFolder temp_;
  AsyncPipe pipe_;
};

TEST_F(AsyncPipeTest, AClientAlreadyWaitingConnectsAtOnceAsAlreadyConnected) {
  UniqueFd client = ConnectClient();
  ASSERT_TRUE(client.valid());
  auto op = pipe_.ConnectAsync();
  ASSERT_EQ(op->GetStatus(), AsyncStatus::Completed);
  EXPECT_EQ(op->GetResults(), 535);
  ExpectConnected(pipe_.TakeConnection(), client);
}

TEST_F(AsyncPipeTest, AConnectWaitsForTheClientAndTheNextInstanceForTheNextOne) {
  auto op = pipe_.ConnectAsync();
  EXPECT_EQ(op->GetStatus(), AsyncStatus::Started);
  EXPECT_FALSE(pipe_.TakeConnection().valid()) << "nobody connected yet";
  UniqueFd client = ConnectClient();
  EXPECT_EQ(op->GetResults(), 0);
  ExpectConnected(pipe_.TakeConnection(), client);

  AsyncPipe next = pipe_.NextInstance();
  auto second = next.ConnectAsync();
  UniqueFd other = ConnectClient();
  EXPECT_EQ(second->GetResults(), 0);
  ExpectConnected(next.TakeConnection(), other);
}

TEST_F(AsyncPipeTest, ANameServedAlreadyIsRefusedAndAGoneInstanceStopsWaiting) {
  uint32_t error = 0;
  EXPECT_FALSE(AsyncPipe::Create(u"7.WebarborClient.test", &error).IsValid());
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);

  auto op = pipe_.ConnectAsync();
  pipe_ = AsyncPipe();
  EXPECT_EQ(op->GetStatus(), AsyncStatus::Canceled);
  EXPECT_EQ(AsyncPipe().ConnectAsync()->GetResults(), static_cast<long>(ERROR_INVALID_HANDLE));
}

TEST_F(AsyncPipeTest, AClientOfAnotherUserIsTurnedAwayAndReportedWhileTheConnectGoesOn) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can connect as another user";
  std::promise<void> refused;
  std::atomic<int> calls{0};
  pipe_.SetRefusedPeerHandler([&] {
    if (calls.fetch_add(1) == 0)
      refused.set_value();
  });
  AsyncPipe next = pipe_.NextInstance();
  auto op = next.ConnectAsync();
  vq::platform::testing::OtherUserClient stranger(vq::platform::pipe_socket_path(u"7.WebarborClient.test"));
  ASSERT_TRUE(stranger.started());
  ASSERT_EQ(refused.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "the refusal of the other user's client was reported";
  EXPECT_EQ(stranger.wait_for(std::chrono::seconds(10)), 0) << "its connection was closed at once";
  EXPECT_EQ(op->GetStatus(), AsyncStatus::Started) << "the connect still waits";

  UniqueFd client = ConnectClient();
  EXPECT_EQ(op->GetResults(), 0);
  ExpectConnected(next.TakeConnection(), client);
  EXPECT_EQ(calls.load(), 1);
}

}  // namespace
}  // namespace YY::Base::IO
