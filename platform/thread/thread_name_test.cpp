#include "platform/thread/thread_name.h"

#include <gtest/gtest.h>

#include <thread>

namespace vq::platform {
namespace {

std::string name_set_on_new_thread(const std::string& name) {
  std::string seen;
  std::thread worker([&] {
    set_current_thread_name(name);
    seen = current_thread_name();
  });
  worker.join();
  return seen;
}

TEST(ThreadName, ShortNamesAreKeptLongOnesCutAtACharacter) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"fits", "DATA Thread", "DATA Thread"},
      {"exactly 15", "123456789012345", "123456789012345"},
      {"cut ascii", "1234567890123456789", "123456789012345"},
      // 14 ASCII bytes, then a two-byte character that would be cut in half.
      {"cut utf8", "12345678901234\xC3\xA9", "12345678901234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(name_set_on_new_thread(c.input), c.expected);
  }
}

}  // namespace
}  // namespace vq::platform
