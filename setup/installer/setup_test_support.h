// Test support of the installer's tests: small 7z archives made in memory
// with libarchive's writer, with whatever names, kinds, modes and times a
// test needs (names the product's own build would never make included), and
// a program that runs from a given path until it is killed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "platform/process/child_process_test_support.h"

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

}  // namespace setup_testing
