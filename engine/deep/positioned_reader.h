// How the deep scan's helpers read bytes the sector they look at does not
// hold: positioned reads on the scan descriptor, given by the driver.
#pragma once

#include <cstdint>
#include <functional>

namespace kr {

// Reads `bytes` bytes at an absolute offset into `out`; false unless all
// were read.
using positioned_reader = std::function<bool(uint64_t offset, uint8_t* out, uint32_t bytes)>;

}  // namespace kr
