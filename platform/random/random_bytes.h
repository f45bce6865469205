// Bytes from the kernel's random source (getrandom), for identifiers and
// temporary names that must not repeat between processes. Any thread.
#pragma once

#include <cstdint>
#include <span>

#include "platform/result/result.h"

namespace vq::platform {

// Fills `bytes` whole; an error (and `bytes` unspecified) when the source
// gives fewer than asked.
[[nodiscard]] Status fill_random_bytes(std::span<uint8_t> bytes);

}  // namespace vq::platform
