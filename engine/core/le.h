// Little-endian fields of on-disk layouts (platform/endian), and the checked
// arithmetic for offsets computed from on-disk values (platform/bytes), under
// the engine's names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/bytes/checked_math.h"
#include "platform/endian/little_endian.h"

namespace kr {

using vq::platform::Le16;
using vq::platform::Le32;
using vq::platform::Le64;
using vq::platform::LeInt;
using vq::platform::load_le16;
using vq::platform::load_le32;
using vq::platform::load_le64;
using vq::platform::store_le16;
using vq::platform::store_le32;
using vq::platform::store_le64;

using vq::platform::add_overflows;
using vq::platform::is_power_of_two;
using vq::platform::mul_overflows;
using vq::platform::range_fits;

}  // namespace kr
