#include "platform/ipc/user_socket.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/compiler/container_warnings.h"
#include "platform/folders/scoped_temp_folder_test_support.h"

namespace vq::platform {
namespace {

using std::chrono::milliseconds;

// A socket file that nobody listens on any more, as a crashed process leaves.
void leave_dead_socket(const std::string& path) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strcpy(a.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

TEST(UserSocket, ListenerAndClientExchangeBytesAndSeeTheSameUser) {
  ScopedTempFolder temp;
  const std::string path = temp / "s";
  std::string error;
  UniqueFd listener = listen_user_socket(path, &error);
  ASSERT_TRUE(listener.valid()) << error;

  Connection client = connect_user_socket(path, deadline_after(milliseconds(1000)));
  ASSERT_EQ(client.status, ConnectStatus::connected);
  UniqueFd server = accept_user_connection(listener.get());
  ASSERT_TRUE(server.valid());
  EXPECT_TRUE(peer_has_uid(server.get(), ::geteuid()));
  EXPECT_TRUE(peer_has_uid(client.fd.get(), ::geteuid()));
  EXPECT_FALSE(peer_has_uid(server.get(), ::geteuid() + 1));
  // Both ends are this process.
  EXPECT_EQ(peer_process_id(server.get()), ::getpid());
  EXPECT_EQ(peer_process_id(client.fd.get()), ::getpid());
  EXPECT_EQ(peer_process_id(-1), 0);

  ASSERT_TRUE(send_all(client.fd.get(), "hello", 5, kNoDeadline));
  char got[5] = {};
  ASSERT_TRUE(receive_exact(server.get(), got, 5, kNoDeadline));
  EXPECT_EQ(std::string(got, 5), "hello");
  // Nothing more comes: a deadline that has passed ends the wait at once.
  EXPECT_FALSE(receive_exact(server.get(), got, 1, deadline_after(milliseconds(0))));
  client.fd.reset();
  EXPECT_FALSE(receive_exact(server.get(), got, 1, kNoDeadline));  // the peer closed
}

TEST(UserSocket, ConnectTellsAbsentFromDead) {
  ScopedTempFolder temp;
  EXPECT_EQ(connect_user_socket(temp / "none", kNoDeadline).status, ConnectStatus::absent);
  leave_dead_socket(temp / "dead");
  EXPECT_EQ(connect_user_socket(temp / "dead", kNoDeadline).status, ConnectStatus::refused);
  remove_stale_socket(temp / "dead");
  EXPECT_FALSE(exists(temp / "dead"));
}

TEST(UserSocket, ADeadSocketIsReplacedAndALiveOneKept) {
  ScopedTempFolder temp;
  const std::string path = temp / "s";
  leave_dead_socket(path);
  std::string error;
  UniqueFd first = listen_user_socket(path, &error);
  ASSERT_TRUE(first.valid()) << error;
  EXPECT_FALSE(listen_user_socket(path, &error).valid());
  EXPECT_NE(error.find("another process"), std::string::npos);
  EXPECT_EQ(connect_user_socket(path, kNoDeadline).status, ConnectStatus::connected);
  // No temporary names are left behind either way.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(temp.path()))
    entries += e.path().filename() == "s" ? 0 : 1;
  EXPECT_EQ(entries, 0);
}

TEST(UserSocket, APathTooLongForAnAddressIsRefused) {
  std::string error;
  // GCC 12 at -O3 sees std::string's copy pass a bound its own size check rules out.
  VQ_CONTAINER_WARNINGS_OFF
  EXPECT_FALSE(listen_user_socket("/tmp/" + std::string(120, 'x'), &error).valid());
  VQ_CONTAINER_WARNINGS_ON
  EXPECT_NE(error.find("too long"), std::string::npos);
  // GCC 12 at -O3 sees std::string's copy pass a bound its own size check rules out.
  VQ_CONTAINER_WARNINGS_OFF
  EXPECT_EQ(connect_user_socket("/tmp/" + std::string(120, 'x'), kNoDeadline).status, ConnectStatus::failed);
  VQ_CONTAINER_WARNINGS_ON
}

TEST(UserSocket, APathThatJustFitsAnAddressIsListenedOn) {
  ScopedTempFolder temp;
  const std::string path = temp / std::string(kMaxSocketPathBytes - temp.path().size() - 1, 's');
  ASSERT_EQ(path.size(), kMaxSocketPathBytes);
  std::string error;
  const UniqueFd listener = listen_user_socket(path, &error);
  ASSERT_TRUE(listener.valid()) << error;
  EXPECT_EQ(connect_user_socket(path, kNoDeadline).status, ConnectStatus::connected);
}

}  // namespace
}  // namespace vq::platform
