// One bit per sector of a volume: the sectors a quick scan accounted for, so
// the deep scan carves only the rest. Created by a scanner at the start of its
// walk and replaced by the next scan; written and read on the scanning thread.
// When the array cannot be allocated every test answers false and every set is
// ignored, so the deep scan then reads the whole volume.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/boot_sector.h"
#include "engine/core/records.h"

namespace kr {

class sector_bitmap {
 public:
  sector_bitmap(uint64_t start, uint32_t cluster_bytes, uint16_t unit_bytes, uint64_t unit_count, int kind,
                std::shared_ptr<_boot_sector> boot);

  bool valid() const { return bits_ != nullptr; }
  uint64_t unit_count() const { return byte_count_ * 8; }

  void set(uint64_t unit);
  bool test(uint64_t unit) const;
  // The bit of the unit holding the cluster's first byte.
  bool test_offset(uint64_t cluster) const;
  // Marks the units of a record's data, at most `size` bytes, run by run.
  void mark_runs(const std::vector<run>* runs, int64_t size);
  // Absolute byte offset of a cluster on the device; 0 when unknown.
  uint64_t cluster_position(uint64_t cluster) const;

 private:
  std::unique_ptr<uint8_t[]> bits_;
  uint64_t byte_count_ = 0;
  uint64_t start_;
  uint32_t cluster_bytes_;
  uint16_t unit_bytes_;
  int kind_;
  std::shared_ptr<_boot_sector> boot_;
};

}  // namespace kr
