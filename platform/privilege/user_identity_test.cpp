#include "platform/privilege/user_identity.h"

#include <gtest/gtest.h>

namespace vq::platform {
namespace {

// Debian always has root (0) and nobody (65534).
constexpr uid_t kNobody = 65534;

TEST(UserIdentity, LooksUpThePasswordDatabase) {
  std::optional<UserIdentity> root = lookup_user(0);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name, "root");
  EXPECT_EQ(root->gid, 0u);
  EXPECT_NE(std::find(root->groups.begin(), root->groups.end(), 0u), root->groups.end());
  std::optional<UserIdentity> nobody = lookup_user(kNobody);
  ASSERT_TRUE(nobody);
  EXPECT_EQ(nobody->name, "nobody");
  EXPECT_FALSE(lookup_user(3999999));
}

TEST(UserIdentity, SessionUserIsTheFirstSourceNamingAKnownUser) {
  struct Case {
    const char* name;
    SessionUserSources sources;
    std::optional<uid_t> uid;
  };
  const Case cases[] = {
      {"login id wins over sudo", {"0", "", "65534"}, 0},
      {"login id unset", {"4294967295", "", "65534"}, kNobody},
      {"pkexec before sudo", {"", "65534", "0"}, kNobody},
      {"unknown login user falls through", {"3999999", "", "0"}, 0},
      {"words are no ids", {"root", "-1", " 0"}, std::nullopt},
      {"nothing", {"", "", ""}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<UserIdentity> user = session_user(c.sources);
    ASSERT_EQ(user.has_value(), c.uid.has_value());
    if (user) {
      EXPECT_EQ(user->uid, *c.uid);
    }
  }
}

}  // namespace
}  // namespace vq::platform
