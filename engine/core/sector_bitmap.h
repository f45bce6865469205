// One bit per sector of a volume: the sectors a quick scan accounted for, so
// the deep scan carves only the rest. Created by a scanner at the start of its
// walk and replaced by the next scan; written and read on the scanning thread.
// When the array cannot be allocated every test answers false and every set is
// ignored, so the deep scan then reads the whole volume.
//
// The volume places clusters (recover_impl::cluster_offset) and tells the
// holes of sparse data; the bitmap keeps a reference to it, since a volume
// owns its bitmap and outlives it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/records.h"

namespace kr {

class recover_impl;

class sector_bitmap {
 public:
  // One bit per sector of `volume` that can exist (its readable_sectors(),
  // of sector_bytes()).
  explicit sector_bitmap(const recover_impl& volume);

  bool valid() const { return bits_ != nullptr; }
  uint64_t unit_count() const { return byte_count_ * 8; }

  void set(uint64_t unit);
  bool test(uint64_t unit) const;
  // The bit of the unit holding the cluster's first byte.
  bool test_offset(uint64_t cluster) const;
  // Marks the units of a record's data, at most `size` bytes, run by run.
  void mark_runs(const std::vector<run>* runs, int64_t size);

 private:
  const recover_impl& volume_;
  std::unique_ptr<uint8_t[]> bits_;
  uint64_t byte_count_ = 0;
  uint64_t start_;
  uint32_t cluster_bytes_;
  uint16_t unit_bytes_;
};

}  // namespace kr
