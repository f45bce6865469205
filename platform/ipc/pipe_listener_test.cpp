#include "platform/ipc/pipe_listener.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/ipc/user_socket.h"

namespace vq::platform {
namespace {

class PipeListenerTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_RUNTIME_DIR", temp_.path().c_str(), 1); }
  void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }

  static bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
  }
  static Connection connect(std::u16string_view name) {
    return connect_user_socket(pipe_socket_path(name), deadline_after(std::chrono::milliseconds(1000)));
  }

  ScopedTempFolder temp_;
};

TEST_F(PipeListenerTest, AClientConnectsAndTheSocketGoesWithTheListener) {
  EXPECT_EQ(pipe_socket_path(u"1.WebarborClient.NuvLoginServer"),
            temp_ / "vaultiq/pipes/1.WebarborClient.NuvLoginServer");
  int error = -1;
  std::shared_ptr<PipeListener> listener = PipeListener::create(u"pipe", &error);
  ASSERT_TRUE(listener) << std::strerror(error);
  const std::string path = listener->path();
  EXPECT_FALSE(listener->accept(&error).valid());
  EXPECT_EQ(error, EAGAIN) << "nobody waits yet";

  Connection client = connect(u"pipe");
  ASSERT_EQ(client.status, ConnectStatus::connected);
  UniqueFd accepted = listener->accept(&error);
  ASSERT_TRUE(accepted.valid());
  ASSERT_EQ(::write(client.fd.get(), "hi", 2), 2);
  char text[2];
  ASSERT_EQ(::read(accepted.get(), text, 2), 2);
  EXPECT_EQ(std::string(text, 2), "hi");

  listener.reset();
  EXPECT_FALSE(exists(path));
  EXPECT_EQ(connect(u"pipe").status, ConnectStatus::absent);
}

TEST_F(PipeListenerTest, ALiveServerKeepsItsNameAndADeadOnesSocketIsReplaced) {
  int error = 0;
  std::shared_ptr<PipeListener> first = PipeListener::create(u"pipe", &error);
  ASSERT_TRUE(first);
  EXPECT_FALSE(PipeListener::create(u"pipe", &error));
  EXPECT_EQ(error, EADDRINUSE);
  EXPECT_FALSE(first->accept(&error).valid());
  EXPECT_EQ(error, EAGAIN) << "finding out did not connect to the live server";

  // A server that died leaves its socket file behind, listened to by no one.
  const std::string stale_path = pipe_socket_path(u"stale");
  {
    UniqueFd dead(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, stale_path.c_str());
    ASSERT_EQ(::bind(dead.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  }
  EXPECT_EQ(connect(u"stale").status, ConnectStatus::refused);
  std::shared_ptr<PipeListener> replacing = PipeListener::create(u"stale", &error);
  ASSERT_TRUE(replacing);
  EXPECT_EQ(connect(u"stale").status, ConnectStatus::connected);

  // A listener that goes after someone put another socket at its path
  // leaves that one alone.
  const std::string path = first->path();
  ASSERT_EQ(::unlink(path.c_str()), 0);
  UniqueFd other(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(other.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  first.reset();
  EXPECT_TRUE(exists(path));
}

}  // namespace
}  // namespace vq::platform
