// The committed fixture images (tools/fixtures/**/NAME.img.xz with
// NAME.manifest.json beside them), unpacked once per test process into a
// private temporary folder.
#pragma once

#include <string>
#include <vector>

namespace kr::testing {

// Absolute path of the unpacked image for "ntfs/basic" style names; fails the
// current test (and returns "") when the fixture is missing.
std::string fixture_image(const std::string& name);

// One line of a manifest: path inside the volume ("dir\\file"), size,
// sha256 hex, deleted flag, folder flag.
struct ManifestEntry {
  std::string path;
  uint64_t size = 0;
  std::string sha256;
  bool deleted = false;
  bool folder = false;
};
std::vector<ManifestEntry> fixture_manifest(const std::string& name);

// The source tree's root (VQ_SOURCE_DIR, set by the test runner).
std::string source_dir();
// A fresh private temporary folder, removed at process exit.
std::string temp_dir();

// sha256 of a file as lower-case hex ("" when unreadable).
std::string file_sha256(const std::string& path);

}  // namespace kr::testing
