// The free space a recovery leaves on its destination's file system: 1% of
// its size, at least 256 MiB and at most 1 GiB, so that recovering a damaged
// medium, whose items may claim far more than it holds, never fills the
// user's disk, while a large, well-filled disk still takes what fits. The
// engine refuses a write that would go below it; the destination picker
// counts it before a recovery starts, so both agree on what fits.
// Stateless apart from the environment read once; any thread.
#pragma once

#include <cstdint>

namespace vq::platform {

uint64_t destination_reserve(uint64_t file_system_bytes);

// The reserve in force: VQ_DESTINATION_RESERVE (a decimal byte count) when
// it is set, so that tests never depend on how full the machine's own disk
// is; else destination_reserve.
uint64_t reserve_in_force(uint64_t file_system_bytes);

// Tests: while off, VQ_DESTINATION_RESERVE is ignored in this module and
// the real reserve applies (an engine loaded as a library reads its own).
void honour_reserve_environment_for_testing(bool honour);

}  // namespace vq::platform
