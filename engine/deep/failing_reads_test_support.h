// Unreadable sectors for tests: while a failing_reads object lives, every
// positioned read of this process that touches [first, end) of any
// descriptor fails with EIO, as a bad sector does on a disk. The test binary
// that links this file gets its own pread in front of the C library's, so
// nothing else of the process changes. One at a time.
#pragma once

#include <cstdint>

namespace kr::testing {

class failing_reads {
 public:
  failing_reads(uint64_t first, uint64_t end);
  ~failing_reads();
  failing_reads(const failing_reads&) = delete;
  failing_reads& operator=(const failing_reads&) = delete;
};

}  // namespace kr::testing
