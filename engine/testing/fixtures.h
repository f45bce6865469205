// The committed fixture images (tools/fixtures/**/NAME.img.xz with
// NAME.manifest.json beside them), unpacked once per test process into a
// private temporary folder.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kr::testing {

// What a missing or unreadable fixture throws; the message names its path.
// GoogleTest reports an exception from a test body as that test's failure,
// so a test stops at the fixture it lacks instead of reading nothing.
struct missing_fixture : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Absolute path of the unpacked image for "ntfs/basic" style names; throws
// missing_fixture when the fixture is not there.
std::string fixture_image(const std::string& name);

// One line of a manifest: path inside the volume ("dir\\file"), size,
// sha256 hex, deleted flag, folder flag, and for an item whose folder is lost
// where a scan lists it ("Draft\\notes.txt"; empty when it is not listed).
struct ManifestEntry {
  std::string path;
  uint64_t size = 0;
  std::string sha256;
  bool deleted = false;
  bool folder = false;
  std::optional<std::string> listed_as;
};
// Throws missing_fixture when the manifest is missing or does not parse.
std::vector<ManifestEntry> fixture_manifest(const std::string& name);

// The source tree's root: VQ_SOURCE_DIR when the runner sets it, else the
// tree the tests were built from, whatever the working folder.
std::string source_dir();
// A fresh private temporary folder, removed at process exit.
std::string temp_dir();

// sha256 of a file as lower-case hex ("" when unreadable).
std::string file_sha256(const std::string& path);

}  // namespace kr::testing
