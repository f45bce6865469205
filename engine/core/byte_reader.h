// The engine's name for the bounds-checked reader of on-disk structures
// (platform/bytes/byte_reader.h).
#pragma once

#include "engine/core/le.h"
#include "platform/bytes/byte_reader.h"

namespace kr {

using vq::platform::ByteReader;

}  // namespace kr
