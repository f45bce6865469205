// The exFAT allocation bitmap in memory: bit N - 2 (counted from bit 0 of
// byte 0) tells whether cluster N is in use. Loaded by a scan and only read
// afterwards.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/copy.h"

namespace kr {

class allocation_bitmap {
 public:
  explicit allocation_bitmap(std::unique_ptr<write_buffer_info> bytes) : bytes_(std::move(bytes)) {}

  uint64_t byte_count() const { return bytes_ && bytes_->data ? bytes_->capacity : 0; }

  // False for clusters below 2 or beyond the bitmap.
  bool allocated(uint64_t cluster) const {
    if (cluster < 2 || (cluster - 2) / 8 >= byte_count())
      return false;
    uint64_t bit = cluster - 2;
    return (bytes_->data[bit / 8] >> (bit % 8)) & 1;
  }

 private:
  std::unique_ptr<write_buffer_info> bytes_;
};

}  // namespace kr
