// The number of the disk that holds a device, in place of the storage
// device-number request: the N of "\\.\PhysicalDriveN" that names the same
// disk (device_map.h), so the numbers agree with what the engine opens.
//
// Answered from the file system and sysfs without opening the device, so a
// user who may not read raw disks still learns the number:
// - a block device (a whole disk or a partition): its disk's place among
//   whole_disks(), through /sys/dev/block;
// - an image file: the N of a "PhysicalDriveN" entry of VQ_DEVICE_MAP that
//   names the same file, else the disk number of the first letter that
//   names it (letter_disk_number, device_map.h).
// The path is a device name ("\\.\C:", "\\.\PhysicalDrive1", resolved
// through the device map) or a Linux path. Any thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace vq::device {

// -1 when the path names nothing, or nothing that belongs to a known disk.
[[nodiscard]] int storage_device_number(std::u16string_view device_path);

// The name in /sys/block of the disk that holds the block device `rdev` (a
// disk answers its own name, a partition its disk's); empty when sysfs does
// not know the device.
std::string block_disk_name(dev_t rdev);

}  // namespace vq::device
