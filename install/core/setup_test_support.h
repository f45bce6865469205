// Test support of the installer's tests: small 7z archives made in memory
// with libarchive's writer, with whatever names, kinds, modes and times a
// test needs (names the product's own build would never make included), a
// program that runs from a given path until it is killed, and what another
// process tries on the programs' windows.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "install/core/setup_messages.h"
#include "platform/process/child_process_test_support.h"
#include "platform/window/remote_window.h"
#include "platform/window/remote_window_test_support.h"

namespace setup_testing {

struct FixtureItem {
  enum class Kind { kFile, kFolder, kLink };
  std::string name;
  std::string data;  // a file's bytes, a link's target
  unsigned mode = 0644;
  time_t modified = 1500000000;
  Kind kind = Kind::kFile;
};

// The source tree, as the test runner gives it in VQ_SOURCE_DIR. Empty when
// the variable is missing, and the test then fails saying what to set.
std::string SourceDir();

// "store" keeps the bytes as they are (so a test can find and damage them),
// "lzma2" compresses them.
std::vector<uint8_t> Make7z(const std::vector<FixtureItem>& items, const char* compression = "store");

// The archive with the first copy of `marker` changed in one byte.
std::vector<uint8_t> Damaged(std::vector<uint8_t> archive, const std::string& marker);

// The environment of a program run as a user of the home folder `home`
// would run it: XDG folders inside it, the runtime and machine-settings
// folders given, the headless window backend and no display.
std::map<std::string, std::string> FreshHomeEnvironment(const std::string& home, const std::string& runtime,
                                                        const std::string& machine_settings);

// The installer's tests stop copies of the product's programs as the
// platform's tests do.
using Sleeper = vq::platform::testing::Sleeper;

// The window of that class of another process, once that process serves it
// (at most 60 s), looked for in this process's runtime folder.
vq::win::RemoteWindow WaitForRemoteWindow(const char16_t* window_class);

// What the installer's and the uninstaller's workers post to their window.
inline constexpr vq::win::testing::NamedMessage kSetupMessages[] = {
    {"WM_SETUP_PROGRESS", WM_SETUP_PROGRESS},
    {"WM_SETUP_RESULT", WM_SETUP_RESULT},
};

// A window run of the installer or the uninstaller, for
// CheckWindowRunAgainstOtherProcesses.
struct WindowRun {
  std::string program;
  std::map<std::string, std::string> environment;  // its XDG_RUNTIME_DIR is the test's too
  const char16_t* window_class = nullptr;
  std::string log;                // its CxLogger file (switched on by the test)
  std::u16string second_start;    // the record of a second start that finds the window
  std::string leak_suppressions;  // a file the check may write
};

// Starts the window run and, as any process of the user can, posts the
// layer's, the framework's and the programs' own messages with a wild pointer
// to every window of it that it can guess (the framework's UIM_CAPTIONRECT
// twice to its main window first), minimises the window and starts the
// program a second time. Checks that nothing got through, that the refusal
// was logged once, that the second start ended at once with 0 after bringing
// the window back, and that the first run goes on (it is then killed).
void CheckWindowRunAgainstOtherProcesses(WindowRun run);

}  // namespace setup_testing
