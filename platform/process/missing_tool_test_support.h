// Test support: a test that needs a program or facility tools/install-deps.sh
// installs (Xvfb, xdg-open, zenity, LibreOffice, exiftool, a D-Bus daemon, a
// settings schema) and does not find it. On a developer's machine it is
// skipped saying what is missing; where VQ_CI is set (./test.sh sets it,
// after running the install script) it fails with the same message, so a
// guard never vanishes with the tool it needs. What the tests cannot have
// anywhere (root, a real disk, a loop device) skips with GTEST_SKIP as ever.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace vq::platform::testing {

// Whether everything the install script installs must be there.
inline bool installed_tools_required() {
  const char* ci = std::getenv("VQ_CI");
  return ci != nullptr && *ci != '\0';
}

}  // namespace vq::platform::testing

// GTEST_SKIP(), or GTEST_FAIL() where VQ_CI is set; used as they are (in a
// test, a fixture's SetUp or a function returning void, message streamed).
#define VQ_SKIP_MISSING_TOOL()                                                  \
  return GTEST_MESSAGE_("", ::vq::platform::testing::installed_tools_required() \
                                ? ::testing::TestPartResult::kFatalFailure      \
                                : ::testing::TestPartResult::kSkip)
