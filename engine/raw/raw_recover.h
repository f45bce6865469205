// A region without a recognised file system (a lost partition, unallocated
// space, a volume whose boot sector was not found). It has no quick scan: its
// scan is the deep scan alone, and a cluster is one sector.
#pragma once

#include "engine/core/recover_impl.h"

namespace kr {

class raw_recover : public recover_impl {
 public:
  raw_recover(int fd, uint64_t sector_count, uint16_t sector_size, uint64_t start);

  bool scan(std::shared_ptr<tagFolderInfo>* root_out, const char16_t* path) override;
  int fs_type() const override;
  uint64_t volume_bytes() const override;
  void get_geometry(int* fd, uint64_t* start, uint64_t* sector_count) const override;
  uint64_t total_sectors() const override { return sector_count_; }
  uint32_t cluster_bytes() const override { return sector_size_; }
  uint64_t cluster_offset(uint64_t cluster) const override;
  uint16_t sector_bytes() const override { return sector_size_; }
  bool verify_root(uint16_t) override { return false; }

 protected:
  // A raw region holds items of the deep scan only.
  bool recover_quick_item(tagFileInfo&, const char16_t*, int*) override { return false; }

 private:
  uint64_t sector_count_;
  uint16_t sector_size_;
};

}  // namespace kr
