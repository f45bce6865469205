// The drive letters the volume table gave this user's volumes, published so
// that every process of the user resolves "\\.\D:" to the same device: the
// engine loaded into the main program, which holds its own copy of this
// layer, and the previewer, which reads sectors itself.
//
// One file, "<runtime folder>/devices/drive-letters", in the device map's
// form ("D=/dev/sdb1;E=/dev/dm-0"), replaced whole by a rename so a reader
// never sees half of it. Entries of VQ_DEVICE_MAP and of the "deviceMap"
// setting come first (device_map.h); these fill in the letters they leave.
// Any thread; nothing throws.
#pragma once

#include <vector>

#include "platform/device/device_map.h"

namespace vq::device {

// Replaces the published letters; false when the file cannot be written.
[[nodiscard]] bool publish_drive_letters(const std::vector<DeviceMapEntry>& letters);

// The letters published last; empty when none were or the file is unreadable.
std::vector<DeviceMapEntry> published_drive_letters();

}  // namespace vq::device
