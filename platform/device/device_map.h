// Resolves the product's raw device names to Linux files.
//
// "\\.\X:" names a volume by drive letter and "\\.\PhysicalDriveN" a whole
// disk. The environment variable VQ_DEVICE_MAP points names at images or
// devices, read at every call so a host may set it before opening:
//
//   VQ_DEVICE_MAP="C=/imgs/ntfs.img;PhysicalDrive0=/imgs/disk.img,sector=4096"
//
// Keys are a drive letter or "PhysicalDriveN" (case-insensitive); the optional
// ",sector=N" makes the device report N-byte sectors, so 4096-byte-sector
// media can be exercised with image files. Without a mapping, PhysicalDriveN
// is the N-th whole disk of /sys/block (by name, virtual devices left out);
// drive letters have no default (the disk model assigns them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vq::device {

struct DeviceTarget {
  std::string path;              // file or block device
  uint16_t sector_override = 0;  // 0: probe the device
};

struct DeviceMapEntry {
  std::string key;  // "C" or "PHYSICALDRIVE0", upper case
  DeviceTarget target;
};

// Parses a map text; malformed entries are skipped.
std::vector<DeviceMapEntry> parse_device_map(std::string_view text);

// The entries of VQ_DEVICE_MAP now.
std::vector<DeviceMapEntry> current_device_map();

// "\\.\C:" -> "C", "\\.\PhysicalDrive2" -> "PHYSICALDRIVE2"; empty when the
// name is neither form.
std::string device_key(std::u16string_view windows_path);

// The file behind a device name, or nothing.
std::optional<DeviceTarget> resolve_device(std::u16string_view windows_path);

// The whole disks of this machine in /sys/block order, as /dev paths.
std::vector<std::string> whole_disks();

}  // namespace vq::device
