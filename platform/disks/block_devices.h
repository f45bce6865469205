// The kernel's view of this machine's disks, read from sysfs: size, sector
// size, bus, names, the partition devices the kernel made and what is
// stacked on them (a decrypted mapping of an unlocked volume).
//
// Sysfs is read under a root given by the caller ("/sys" on a running
// system), so tests describe a machine with a folder tree. Nothing is
// opened but sysfs files: a user who may not read raw disks still learns
// this much. Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vq::disks {

// Storage bus types, numbered as the system's disk descriptions number them.
enum BusType : int {
  kBusUnknown = 0,
  kBusScsi = 1,
  kBusAta = 3,
  kBusUsb = 7,
  kBusIscsi = 9,
  kBusSas = 10,
  kBusSata = 11,
  kBusSd = 12,
  kBusVirtual = 14,
  kBusFileBackedVirtual = 15,
  kBusNvme = 17,
};

struct BlockPartition {
  std::string name;                  // "sda1", "loop0p2"
  int number = 0;                    // the kernel's partition number
  uint64_t offset = 0;               // bytes from the disk's start
  uint64_t length = 0;               // bytes
  std::vector<std::string> holders;  // devices stacked on it ("dm-0"), by name
};

struct BlockDisk {
  std::string name;   // "sda", "nvme0n1", "loop3"
  uint64_t size = 0;  // bytes
  uint32_t logical_sector = 512;
  bool removable = false;
  bool read_only = false;
  bool cdrom = false;
  int bus = kBusUnknown;
  std::string vendor, model, serial;
  std::string address;       // the SCSI address "host:channel:target:lun", when there is one
  std::string backing_file;  // a loop device's image
  uint64_t discard_max_bytes = 0;
  std::vector<BlockPartition> partitions;  // by offset
  std::vector<std::string> holders;        // stacked on the whole disk
};

// The disk `name` as "<sys_root>/block/<name>" describes it; a disk sysfs
// does not know comes back with its name alone.
BlockDisk read_block_disk(const std::string& sys_root, const std::string& name);

// The bus a device hangs on, from the path of its sysfs folder with links
// resolved ("/sys/devices/pci0000:00/.../usb2/.../block/sdb").
int bus_type_of_sysfs_path(std::string_view resolved_path);

// The "dm/uuid" of a device-mapper device ("CRYPT-BITLK-..."); empty when it
// is none.
std::string device_mapper_uuid(const std::string& sys_root, const std::string& name);

}  // namespace vq::disks
