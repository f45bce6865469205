#include "platform/ipc/named_lock.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/folders/scoped_temp_folder_test_support.h"

namespace vq::platform {
namespace {

TEST(NamedLock, OneHolderAtATimeUntilItGoes) {
  ScopedTempFolder temp;
  setenv("XDG_RUNTIME_DIR", temp.path().c_str(), 1);
  const std::u16string name = u"7BA7ACB6-0127-2455-FE1E-583822C75325";
  EXPECT_FALSE(NamedLock::is_held(name));
  {
    NamedLock first = NamedLock::try_acquire(name);
    ASSERT_TRUE(first.held());
    EXPECT_TRUE(NamedLock::is_held(name));
    EXPECT_FALSE(NamedLock::try_acquire(name).held());  // even from the same process
    EXPECT_TRUE(NamedLock::try_acquire(u"another name").held());
  }
  EXPECT_FALSE(NamedLock::is_held(name));
  EXPECT_TRUE(NamedLock::try_acquire(name).held());
  EXPECT_FALSE(NamedLock::try_acquire(u"").held());
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace vq::platform
