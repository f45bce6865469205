// Resolves the product's raw device names to Linux files.
//
// "\\.\X:" names a volume by drive letter and "\\.\PhysicalDriveN" a whole
// disk ("\\?\" may stand for "\\.\"). The environment variable
// VQ_DEVICE_MAP points names at images or devices, read at every call so a
// host may set it before opening:
//
//   VQ_DEVICE_MAP="C=/imgs/ntfs.img;PhysicalDrive0=/imgs/disk.img,sector=4096"
//
// The current user's setting "deviceMap" (a string in the same form, under
// "Software\Corvix\Vaultiq\Config") adds entries after those of the variable,
// which win. Keys are a drive letter or "PhysicalDriveN" (case-insensitive);
// the optional ",sector=N" makes the device report N-byte sectors, so
// 4096-byte-sector media can be exercised with image files.
//
// Without a mapping, a drive letter is looked up in the letters the volume
// table published (drive_letters.h), and PhysicalDriveN is the N-th whole
// disk of whole_disks().
//
// A letter's image is a disk as well: "\\.\PhysicalDrive<kLetterDiskBase +
// n>" names the image of the n-th letter (A 0 ... Z 25) unless an entry
// names that disk number itself, so a whole-disk image mapped to a letter
// is read partition by partition like any disk, alike in every process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vq::device {

// Far above the number of any machine's own disks.
inline constexpr int kLetterDiskBase = 1000;

// The disk number a letter's image has (kLetterDiskBase + its place).
int letter_disk_number(char letter);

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

// The entries of VQ_DEVICE_MAP and then of the setting, now.
std::vector<DeviceMapEntry> current_device_map();

// "\\.\C:" -> "C", "\\?\PhysicalDrive2" -> "PHYSICALDRIVE2"; empty when the
// name is neither form.
std::string device_key(std::u16string_view windows_path);

// The file behind a device name, or nothing.
[[nodiscard]] std::optional<DeviceTarget> resolve_device(std::u16string_view windows_path);

// The whole disks of this machine as /dev paths: the disks of /sys/block
// (those with a "device" link: RAM and device-mapper devices are no disks)
// in name order, then the loop devices that have a backing file, by number.
// Attaching an image therefore never renumbers the machine's own disks.
std::vector<std::string> whole_disks();

}  // namespace vq::device
