// A minimal volume over an image file for tests of the engine core: clusters
// of a chosen size from the start of the file, records of a plain kind.
#pragma once

#include <memory>
#include <string>

#include "engine/core/fs_factory.h"
#include "engine/core/recover_impl.h"

namespace kr::testing {

class PlainFile : public tagFileInfo {
 public:
  uint32_t attributes() const override { return attrs; }
  void times(char16_t* c, char16_t*, char16_t*) const override {
    if (!ctime.empty())
      std::copy(ctime.begin(), ctime.end(), c);
  }
  std::shared_ptr<tagFileInfo> clone() const override { return std::make_shared<PlainFile>(*this); }
  uint32_t attrs = 0x20;
  std::u16string ctime;
};

class PlainFolder : public tagFolderInfo {
 public:
  uint32_t attributes() const override { return 0x10; }
  void times(char16_t*, char16_t*, char16_t*) const override {}
};

std::shared_ptr<PlainFile> plain_file(const std::u16string& name, uint64_t size = 0, bool deleted = false);
std::shared_ptr<PlainFolder> plain_folder(const std::u16string& name, bool deleted = false);
// Links a child under a parent without reporting.
void link(const std::shared_ptr<tagFolderInfo>& parent, const std::shared_ptr<tagFileInfo>& file);
void link(const std::shared_ptr<tagFolderInfo>& parent, const std::shared_ptr<tagFolderInfo>& folder);

// Whether the parent links above `folder` reach the top within `limit`
// steps. Tests check trees with it rather than with the engine's walks: a
// cycle then fails the test instead of hanging it.
bool reaches_top(std::shared_ptr<tagFolderInfo> folder, size_t limit);

class TestVolume : public recover_impl {
 public:
  TestVolume(int fd, uint64_t start, uint32_t cluster_bytes, uint16_t sector_bytes, uint64_t volume_bytes,
             int kind = fs_kind_fat32);

  bool scan(std::shared_ptr<tagFolderInfo>* root_out, const char16_t*) override {
    *root_out = root;
    return true;
  }
  int fs_type() const override { return kind_; }
  uint64_t volume_bytes() const override { return volume_bytes_; }
  void get_geometry(int* fd, uint64_t* start, uint64_t* count) const override;
  uint64_t total_sectors() const override { return volume_bytes_ / sector_bytes_; }
  uint32_t cluster_bytes() const override { return cluster_bytes_; }
  uint64_t cluster_offset(uint64_t cluster) const override { return start_ + cluster * cluster_bytes_; }
  // As on NTFS, runs at cluster 0 of an NTFS-kind volume are holes.
  bool is_hole(const run& r) const override { return kind_ == fs_kind_ntfs && r.start == 0; }
  uint16_t sector_bytes() const override { return sector_bytes_; }
  bool verify_root(uint16_t) override { return false; }

  std::shared_ptr<tagFolderInfo> root;

 private:
  uint32_t cluster_bytes_;
  uint16_t sector_bytes_;
  uint64_t volume_bytes_;
  int kind_;
};

// Writes `bytes` to a new file in a test temp folder; returns its path.
std::string write_temp_file(const std::string& name, const std::string& bytes);

}  // namespace kr::testing
