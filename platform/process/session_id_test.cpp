#include "platform/process/session_id.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace vq::platform {
namespace {

TEST(SessionId, KernelTexts) {
  struct Case {
    const char* name;
    const char* text;
    uint32_t id;
  };
  const Case cases[] = {
      {"a session", "3\n", 3},
      {"outside every session", "4294967295\n", 0},
      {"empty", "", 0},
      {"not a number", "x1\n", 0},
      {"trailing junk", "12a\n", 0},
      {"too large", "99999999999\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_session_id(c.text), c.id);
  }
}

TEST(SessionId, ProcessIds) {
  EXPECT_EQ(current_process_id(), getpid());
  EXPECT_EQ(parent_process_id(), getppid());
}

}  // namespace
}  // namespace vq::platform
