// Test support for the exFAT scanner: a fixture image held in memory that a
// test damages byte by byte before writing it out, and one opened volume
// driven through the engine's own table with a recording host.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/kr_api.h"
#include "engine/testing/fake_host.h"

namespace kr::testing {

class ExfatImage {
 public:
  // Loads the unpacked fixture ("exfat/basic").
  explicit ExfatImage(const std::string& fixture);

  uint64_t sector_bytes() const;
  uint64_t cluster_bytes() const;
  uint64_t cluster_offset(uint64_t cluster) const;
  uint32_t cluster_count() const;
  uint32_t root_cluster() const;
  uint32_t fat(uint64_t cluster) const;
  void set_fat(uint64_t cluster, uint32_t value);

  // One entry set found on the image, live or deleted.
  struct Set {
    uint64_t file_entry;  // byte offset of its file entry
    uint64_t stream;      // byte offset of its stream extension
    uint32_t first_cluster;
    uint8_t flags;
    uint64_t data_length;
  };
  // The set of "dir\\name" below the root, descending through folders.
  std::optional<Set> find(const std::u16string& path) const;
  // The offset of the root directory's first entry of `type`.
  std::optional<uint64_t> root_entry(uint8_t type) const;

  // Writes the bytes to a new temporary file; returns its path.
  std::string write() const;

  std::vector<uint8_t> bytes;
};

// One volume opened on an image through the engine's table, with a recording
// host and controllers.
class ExfatVolume {
 public:
  // `end` 0 opens the image as a whole volume, else as a disk region.
  explicit ExfatVolume(const std::string& image_path, uint64_t end = 0);
  ~ExfatVolume();
  ExfatVolume(const ExfatVolume&) = delete;
  ExfatVolume& operator=(const ExfatVolume&) = delete;

  bool opened() const { return handle != nullptr; }
  bool scan(const char16_t* path, bool deep = false);
  // Full path of a reported item ("C:\\Docs\\a.txt").
  std::u16string path_of(void* context);
  // The reported files (operation 256) by full path, the last report winning.
  std::map<std::u16string, Record> files();
  std::map<std::u16string, Record> folders();
  // Recovers an item into a fresh temporary file; the path, or "" on failure.
  std::string recover(void* context, const std::string& name = "out.bin");

  FakeHost host;
  TestController scan_controller;
  TestController recovery_controller;
  volume_handle* handle = nullptr;

 private:
  int fd_ = -1;
};

}  // namespace kr::testing
