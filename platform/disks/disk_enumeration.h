// Describes this machine's disks and volumes (machine_disks.h) from the
// kernel's view in sysfs (block_devices.h), the partition tables and volume
// signatures read with libblkid, and the mount table (libmount).
//
// Which disks:
// - the whole disks of device::whole_disks(), numbered by
//   device::storage_device_number, CD and DVD drives with no extents;
// - each "PhysicalDriveN" entry of the device map puts its image (or
//   device) in place of disk N, whose own disk is then left out;
// - each letter entry of the device map is a volume with that letter: the
//   whole of a disk image of the map that is that same file, or else a disk
//   of its own holding one volume.
//
// What is known of a device depends on what may be read. A disk that cannot
// be opened is described from sysfs (its partitions' places, no table
// details) and its mounted volumes from the mount table; a volume that
// cannot be read and is not mounted holds nothing recognised.
//
// A BitLocker volume whose partition has a decrypted mapping stacked on it
// (an unlocked volume) is read through that mapping.
//
// Runs on the caller's thread (the disk model's DISK thread); it may take a
// while on a machine with many disks. Nothing throws.
#pragma once

#include <string>
#include <vector>

#include "platform/device/device_map.h"
#include "platform/disks/machine_disks.h"

namespace vq::disks {

struct EnumerationOptions {
  bool system_disks = true;  // tests describe images alone
  std::vector<device::DeviceMapEntry> device_map = device::current_device_map();
  std::string sys_root = "/sys";
  std::string mountinfo = "/proc/self/mountinfo";
};

Machine enumerate_machine(const EnumerationOptions& options = {});

}  // namespace vq::disks
