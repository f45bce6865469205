#include "platform/pipe/local_pipe.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/folders/runtime_folder.h"
#include "platform/folders/scoped_temp_folder_test_support.h"

namespace vq::platform {
namespace {

class LocalPipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chmod(temp_.path().c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", temp_.path().c_str(), 1);
    folder_ = user_runtime_subfolder("pipes");
    ASSERT_EQ(folder_, temp_ / "vaultiq/pipes");
  }

  static bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
  }

  ScopedTempFolder temp_;
  std::string folder_;
};

TEST_F(LocalPipeTest, EveryNameMapsToOneSocketInTheRuntimeFolder) {
  struct Case {
    const char* name;
    std::string pipe;
    bool hashed;
  } cases[] = {
      {"plain", "1.WebarborClient.NuvLoginServer", false},
      {"slash", "a/../b", true},
      {"dot dot", "..", true},
      {"empty", "", true},
      {"too long for a socket address", std::string(200, 'x'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = pipe_socket_path(c.pipe);
    ASSERT_EQ(path.substr(0, folder_.size() + 1), folder_ + "/");
    const std::string file = path.substr(folder_.size() + 1);
    if (c.hashed) {
      EXPECT_EQ(file.substr(0, 5), "pipe-");
      EXPECT_EQ(file.size(), 5u + 32u);
    } else {
      EXPECT_EQ(file, c.pipe);
    }
    EXPECT_EQ(pipe_socket_path(c.pipe), path) << "the same name gives the same socket";
  }
  EXPECT_NE(pipe_socket_path("a/b"), pipe_socket_path("a/c"));
}

TEST_F(LocalPipeTest, AClientOfThisUserConnectsAndTheSocketGoesWithTheListener) {
  int error = -1;
  std::shared_ptr<PipeListener> listener = PipeListener::create("pipe", &error);
  ASSERT_TRUE(listener) << strerror(error);
  const std::string path = listener->path();
  UniqueFd accepted;
  EXPECT_EQ(listener->accept(&accepted), EAGAIN) << "nobody waits yet";

  UniqueFd client = connect_pipe("pipe", &error);
  ASSERT_TRUE(client.valid()) << strerror(error);
  ASSERT_EQ(listener->accept(&accepted), 0);
  ASSERT_EQ(::write(client.get(), "hi", 2), 2);
  char text[2];
  ASSERT_EQ(::read(accepted.get(), text, 2), 2);
  EXPECT_EQ(std::string(text, 2), "hi");

  listener.reset();
  EXPECT_FALSE(exists(path));
  EXPECT_FALSE(connect_pipe("pipe", &error).valid());
  EXPECT_EQ(error, ENOENT);
}

TEST_F(LocalPipeTest, ALiveServerKeepsItsNameAndADeadOnesSocketIsReplaced) {
  int error = 0;
  std::shared_ptr<PipeListener> first = PipeListener::create("pipe", &error);
  ASSERT_TRUE(first);
  EXPECT_FALSE(PipeListener::create("pipe", &error));
  EXPECT_EQ(error, EADDRINUSE);
  UniqueFd none;
  EXPECT_EQ(first->accept(&none), EAGAIN) << "finding out did not connect to the live server";

  // A server that died leaves its socket file behind, listened to by no one.
  const std::string stale_path = pipe_socket_path("stale");
  {
    UniqueFd dead(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, stale_path.c_str());
    ASSERT_EQ(::bind(dead.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  }
  ASSERT_TRUE(exists(stale_path));
  EXPECT_FALSE(connect_pipe("stale", &error).valid());
  EXPECT_EQ(error, ECONNREFUSED);
  std::shared_ptr<PipeListener> replacing = PipeListener::create("stale", &error);
  ASSERT_TRUE(replacing);
  EXPECT_TRUE(connect_pipe("stale", &error).valid());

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

TEST_F(LocalPipeTest, AClientOfAnotherUserIsRefused) {
  int error = 0;
  std::shared_ptr<PipeListener> listener = PipeListener::create("pipe", &error);
  ASSERT_TRUE(listener);
  listener->set_allowed_user_for_testing(::geteuid() + 1);
  UniqueFd stranger = connect_pipe("pipe", &error);
  ASSERT_TRUE(stranger.valid());
  UniqueFd accepted;
  EXPECT_EQ(listener->accept(&accepted), EAGAIN);
  EXPECT_FALSE(accepted.valid());
  char byte;
  EXPECT_EQ(::recv(stranger.get(), &byte, 1, 0), 0) << "the server closed the connection";
  EXPECT_TRUE(peer_is_user(stranger.get(), ::geteuid()));
  EXPECT_FALSE(peer_is_user(stranger.get(), ::geteuid() + 1));
}

}  // namespace
}  // namespace vq::platform
