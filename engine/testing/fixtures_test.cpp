// Finding the committed fixtures: from any working folder, and a missing one
// ends the test that wanted it with the path it looked for.

#include "engine/testing/fixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kr::testing {
namespace {

// Runs `body` in another working folder without the runner's hint, then puts
// both back.
template <typename Body>
void elsewhere_without_hint(Body body) {
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  const char* hint = std::getenv("VQ_SOURCE_DIR");
  std::optional<std::string> saved = hint ? std::optional<std::string>(hint) : std::nullopt;
  unsetenv("VQ_SOURCE_DIR");
  ASSERT_EQ(chdir(temp_dir().c_str()), 0);
  body();
  EXPECT_EQ(chdir(here), 0);
  if (saved)
    setenv("VQ_SOURCE_DIR", saved->c_str(), 1);
}

TEST(Fixtures, AreFoundFromAnyWorkingFolder) {
  elsewhere_without_hint([] {
    std::string image = fixture_image("fat/oem850");
    EXPECT_EQ(access(image.c_str(), R_OK), 0) << image;
    EXPECT_FALSE(fixture_manifest("fat/oem850").empty());
  });
}

TEST(Fixtures, AMissingOneNamesThePathItLookedFor) {
  struct Case {
    const char* name;
    void (*lookup)();
    const char* path_end;
  } cases[] = {
      {"image", [] { (void)fixture_image("ntfs/no-such-image"); }, "/tools/fixtures/ntfs/no-such-image.img.xz"},
      {"manifest", [] { (void)fixture_manifest("ntfs/no-such-image"); },
       "/tools/fixtures/ntfs/no-such-image.manifest.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.lookup();
      ADD_FAILURE() << "no exception";
    } catch (const missing_fixture& e) {
      EXPECT_NE(std::string(e.what()).find(source_dir() + c.path_end), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace kr::testing
