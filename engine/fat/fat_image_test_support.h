// Small FAT16/FAT32 volumes built byte by byte for the scanner's tests: a
// boot sector with a consistent geometry, both FATs, the root directory and
// directory entries written where a test wants them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/fat/fat_raw.h"

namespace kr::testing {

// One directory's entries, written one after another.
class TestDir {
 public:
  explicit TestDir(uint8_t* at) : at_(at) {}

  // An 8.3 entry; name11 is the 11 blank-padded name bytes.
  fat_dir_entry& entry(const char* name11, uint8_t attributes, uint32_t first_cluster, uint32_t size);
  // Long-name entries for `name` followed by its 8.3 entry.
  fat_dir_entry& long_entry(const std::u16string& name, const char* name11, uint8_t attributes, uint32_t first_cluster,
                            uint32_t size);
  // Skips entries (left as they are, zero in a fresh image).
  void skip(uint32_t count) { next_ += count; }
  uint32_t next() const { return next_; }

 private:
  uint8_t* slot() { return at_ + kFatDirEntryBytes * next_++; }
  uint8_t* at_;
  uint32_t next_ = 0;
};

class TestFatImage {
 public:
  // kind 2 or 3; 512-byte sectors, one sector per cluster unless told.
  TestFatImage(int kind, uint32_t total_sectors, uint32_t sectors_per_cluster = 1, uint16_t root_entries = 512);

  uint32_t cluster_bytes() const { return bps_ * spc_; }
  uint64_t cluster_count() const { return cluster_count_; }
  uint64_t cluster_offset(uint32_t cluster) const;
  uint8_t* cluster(uint32_t c) { return bytes_.data() + cluster_offset(c); }
  // The root directory: the FAT16 region or FAT32's root cluster (2).
  TestDir root();
  // Where the root directory starts in the image.
  uint64_t root_offset() const;
  TestDir dir(uint32_t c) { return TestDir(cluster(c)); }
  // Sets an entry in both FATs.
  void link(uint32_t cluster, uint32_t value);
  // A chain of clusters ending with an end mark.
  void chain(const std::vector<uint32_t>& clusters);
  uint32_t end_mark() const { return kind_ == 3 ? 0x0FFFFFFF : 0xFFFF; }

  std::vector<uint8_t>& bytes() { return bytes_; }
  // Writes the image to a new temporary file (sparse); returns its path.
  std::string write(const std::string& name) const;

 private:
  int kind_;
  uint32_t bps_ = 512, spc_, reserved_, fat_sectors_ = 0;
  uint64_t data_start_ = 0, cluster_count_ = 0;
  std::vector<uint8_t> bytes_;
};

}  // namespace kr::testing
