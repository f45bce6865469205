// The machine's disks and volumes as the disk model sees them: each disk
// with its extents (partitions and the free space between them) and each
// volume with where it lies, what it holds and how it is read. Built by
// disk_enumeration.h, given drive letters by volume_table.h, written as the
// disks-and-volumes document by disks_document.h.
//
// Identifiers are braced upper-case GUID texts made from what names a disk
// or volume (its device and place), so the same machine describes itself
// the same way twice.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/partition_table.h"

namespace vq::disks {

inline constexpr int kDeviceTypeCdRom = 2;
inline constexpr int kDeviceTypeDisk = 7;
inline constexpr int kMediaRemovable = 11;
inline constexpr int kMediaFixed = 12;

enum ExtentType : int {
  kExtentUnknown = 0,
  kExtentFree = 1,
  kExtentData = 2,
  kExtentEfiSystem = 4,
  kExtentReserved = 5,
};

inline constexpr uint32_t kVolumeFlagBoot = 0x2;
inline constexpr char kZeroGuid[] = "{00000000-0000-0000-0000-000000000000}";

struct DiskExtent {
  int type = kExtentUnknown;
  uint64_t offset = 0;  // bytes from the disk's start
  uint64_t length = 0;
  int volume = -1;  // index into Machine::volumes
  bool in_extended_container = false;
  // The partition that starts here, for the extent that starts where it does.
  std::optional<device::PartitionDetails> partition;
};

struct FileSystemInfo {
  std::string type;   // libblkid's or the mount table's name; empty: none recognised
  std::string usage;  // "filesystem", "crypto", ...
  std::string uuid;
  std::string label;    // UTF-8
  std::string version;  // "FAT32", ...
  uint64_t total_units = 0;
  uint64_t free_units = 0;
  uint32_t unit_size = 0;
};

struct Volume {
  std::string id;
  int disk = -1;  // index into Machine::disks
  uint64_t offset = 0;
  uint64_t length = 0;
  // What reads the volume's content: its partition device, the decrypted
  // mapping of an unlocked BitLocker volume, or an image; empty when nothing
  // does (a partition the kernel made no device for, one inside an image).
  std::string device;
  dev_t device_number = 0;       // of `device` when it is a block device
  std::string bitlocker_device;  // a BitLocker volume's own partition device
  FileSystemInfo fs;
  bool bitlocker = false;
  bool unlocked = false;
  bool boot = false;  // holds the root file system
  char letter = 0;    // 'A'-'Z'; 0: none
  bool letter_from_map = false;

  // A file system (or a BitLocker volume): what gets a drive letter.
  bool recognised() const { return bitlocker || (!fs.type.empty() && fs.usage == "filesystem"); }
};

struct Disk {
  std::string id;
  int number = -1;     // N of "\\.\PhysicalDriveN"; -1: none
  std::string device;  // "/dev/sda", or an image file
  bool image = false;  // put in place by the device map
  uint64_t size = 0;
  uint32_t sector_size = 512;
  int device_type = kDeviceTypeDisk;
  int media_type = kMediaFixed;
  int bus = 0;
  bool read_only = false;
  std::string friendly_name;
  std::string address;
  std::string table_type;  // "dos", "gpt" or empty
  std::string table_id;
  std::vector<DiskExtent> extents;
};

struct Machine {
  std::vector<Disk> disks;
  std::vector<Volume> volumes;
};

// A braced upper-case GUID made from `seed` (an MD5 name-based GUID).
std::string guid_from_seed(const std::string& seed);
// "{...}" upper case from a GUID text with or without braces, any case;
// kZeroGuid when `text` is no GUID.
std::string braced_guid(const std::string& text);

}  // namespace vq::disks
