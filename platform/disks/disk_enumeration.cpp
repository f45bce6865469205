#include "platform/disks/disk_enumeration.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>

#include "platform/device/device_number.h"
#include "platform/disks/bitlocker_unlock.h"
#include "platform/disks/block_devices.h"
#include "platform/disks/disk_extents.h"
#include "platform/disks/mount_table.h"
#include "platform/disks/volume_probe.h"
#include "platform/fd/unique_fd.h"
#include "platform/text/utf.h"

namespace vq::disks {

namespace {

using platform::UniqueFd;

constexpr char kDiskKeyPrefix[] = "PHYSICALDRIVE";

struct OpenedDevice {
  UniqueFd fd;
  uint64_t size = 0;
  uint32_t sector = 512;
};

std::optional<OpenedDevice> open_device(const std::string& path, uint16_t sector_override) {
  OpenedDevice d;
  d.fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (!d.fd.valid() || ::fstat(d.fd.get(), &st) != 0)
    return std::nullopt;
  if (S_ISBLK(st.st_mode)) {
    uint64_t bytes = 0;
    int sector = 0;
    if (::ioctl(d.fd.get(), BLKGETSIZE64, &bytes) == 0)
      d.size = bytes;
    if (::ioctl(d.fd.get(), BLKSSZGET, &sector) == 0 && sector >= 512 && sector <= 65536)
      d.sector = static_cast<uint32_t>(sector);
  } else if (S_ISREG(st.st_mode)) {
    d.size = static_cast<uint64_t>(st.st_size);
  } else {
    return std::nullopt;
  }
  if (sector_override)
    d.sector = sector_override;
  return d;
}

dev_t block_device_number(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode) ? st.st_rdev : 0;
}

FileSystemInfo file_system_of(const ProbedVolume& probed) {
  FileSystemInfo fs;
  fs.type = probed.type;
  fs.usage = probed.usage;
  fs.uuid = probed.uuid;
  fs.label = probed.label;
  fs.version = probed.version;
  // The space in use is known only of a mounted file system.
  return fs;
}

ProbedVolume probe_path(const std::string& path) {
  const std::optional<OpenedDevice> d = open_device(path, 0);
  return d ? probe_volume(d->fd.get(), 0, 0) : ProbedVolume{};
}

class Enumerator {
 public:
  explicit Enumerator(const EnumerationOptions& options)
      : options_(options), mounts_(read_mount_table(options.mountinfo)) {}

  Machine run();

 private:
  struct PlannedDisk {
    int number;
    std::string system_name;  // a disk of this machine, or
    device::DeviceTarget image;
  };
  std::vector<PlannedDisk> plan() const;
  void add_system_disk(int number, const std::string& name);
  void add_image_disk(int number, const device::DeviceTarget& target, const std::string& id_seed);
  void add_letter_volume(char letter, const device::DeviceTarget& target);
  // The extents and volumes of a disk just added, from what it holds.
  void lay_out(Disk& disk, const OpenedDevice* opened, const device::PartitionLayout& layout, const BlockDisk* system);
  int add_volume(const Disk& disk, const DiskExtent& extent, const OpenedDevice* opened, const BlockDisk* system);
  void read_through_mapping(Volume& volume, const std::vector<std::string>& holders) const;
  void complete_from_mounts(Volume& volume) const;

  const EnumerationOptions& options_;
  std::vector<MountEntry> mounts_;
  Machine machine_;
};

std::vector<Enumerator::PlannedDisk> Enumerator::plan() const {
  std::vector<PlannedDisk> planned;
  for (const device::DeviceMapEntry& entry : options_.device_map) {
    if (entry.key.rfind(kDiskKeyPrefix, 0) != 0)
      continue;
    const long number = std::strtol(entry.key.c_str() + sizeof kDiskKeyPrefix - 1, nullptr, 10);
    const bool taken =
        std::any_of(planned.begin(), planned.end(), [&](const PlannedDisk& p) { return p.number == number; });
    if (number >= 0 && number <= INT32_MAX && !taken)  // the first entry of a key wins, as when resolving
      planned.push_back({static_cast<int>(number), {}, entry.target});
  }
  if (options_.system_disks) {
    for (const std::string& path : device::whole_disks()) {
      const int number = device::storage_device_number(text::from_utf8(path));
      const bool mapped =
          std::any_of(planned.begin(), planned.end(), [&](const PlannedDisk& p) { return p.number == number; });
      if (!mapped)
        planned.push_back({number, path.substr(path.rfind('/') + 1), {}});
    }
  }
  std::stable_sort(planned.begin(), planned.end(), [](const PlannedDisk& a, const PlannedDisk& b) {
    return static_cast<unsigned>(a.number) < static_cast<unsigned>(b.number);  // -1 last
  });
  return planned;
}

Machine Enumerator::run() {
  for (const PlannedDisk& p : plan()) {
    if (!p.system_name.empty())
      add_system_disk(p.number, p.system_name);
    else
      add_image_disk(p.number, p.image, "image:" + p.image.path);
  }
  for (const device::DeviceMapEntry& entry : options_.device_map) {
    if (entry.key.size() == 1)
      add_letter_volume(entry.key[0], entry.target);
  }
  return std::move(machine_);
}

void Enumerator::add_system_disk(int number, const std::string& name) {
  const BlockDisk block = read_block_disk(options_.sys_root, name);
  Disk disk;
  disk.device = "/dev/" + name;
  disk.id = guid_from_seed("disk:" + disk.device);
  disk.number = number;
  disk.size = block.size;
  disk.sector_size = block.logical_sector;
  disk.device_type = block.cdrom ? kDeviceTypeCdRom : kDeviceTypeDisk;
  disk.media_type = block.removable ? kMediaRemovable : kMediaFixed;
  disk.bus = block.bus;
  disk.read_only = block.read_only;
  disk.address = block.address;
  disk.friendly_name = block.backing_file;
  if (disk.friendly_name.empty()) {
    // A vendor given as a bus id number ("0x1af4") is no name.
    const std::string vendor = block.vendor.rfind("0x", 0) == 0 ? std::string() : block.vendor;
    disk.friendly_name = vendor.empty() || block.model.empty() ? vendor + block.model : vendor + " " + block.model;
  }
  if (block.cdrom) {  // never opened: an empty drive may take long to say so
    machine_.disks.push_back(std::move(disk));
    return;
  }
  std::optional<OpenedDevice> opened = open_device(disk.device, 0);
  device::PartitionLayout layout;
  if (opened) {
    layout = device::read_partition_layout(opened->fd.get(), static_cast<uint16_t>(opened->sector));
  } else {
    // Unreadable here: the kernel's partitions without their table's details.
    for (const BlockPartition& p : block.partitions)
      layout.partitions.push_back({p.number, p.offset, p.length});
  }
  lay_out(disk, opened ? &*opened : nullptr, layout, &block);
}

void Enumerator::add_image_disk(int number, const device::DeviceTarget& target, const std::string& id_seed) {
  Disk disk;
  disk.device = target.path;
  disk.id = guid_from_seed(id_seed);
  disk.number = number;
  disk.image = true;
  disk.bus = kBusFileBackedVirtual;
  disk.friendly_name = target.path.substr(target.path.rfind('/') + 1);
  std::optional<OpenedDevice> opened = open_device(target.path, target.sector_override);
  if (!opened) {
    machine_.disks.push_back(std::move(disk));
    return;
  }
  disk.size = opened->size;
  disk.sector_size = opened->sector;
  const device::PartitionLayout layout =
      device::read_partition_layout(opened->fd.get(), static_cast<uint16_t>(opened->sector));
  lay_out(disk, &*opened, layout, nullptr);
}

void Enumerator::lay_out(Disk& disk, const OpenedDevice* opened, const device::PartitionLayout& layout,
                         const BlockDisk* system) {
  disk.table_type = layout.type;
  disk.table_id = layout.id;
  if (layout.partitions.empty()) {
    // No partition: the whole disk is one volume, free space, or unknown
    // when it cannot be read. (A volume's boot sector with empty entries
    // may pass for an empty MBR, so an empty table counts as none.)
    if (disk.size > 0) {
      DiskExtent whole;
      whole.length = disk.size;
      whole.type = kExtentData;
      disk.extents.push_back(whole);
    }
  } else {
    disk.extents = disk_extents(layout, disk.size, disk.sector_size);
  }
  const int disk_index = static_cast<int>(machine_.disks.size());
  machine_.disks.push_back(std::move(disk));
  Disk& added = machine_.disks.back();
  const bool no_table = added.extents.size() == 1 && !added.extents[0].partition;
  for (DiskExtent& extent : added.extents) {
    if (extent.type != kExtentData)
      continue;
    const int volume = add_volume(added, extent, opened, system);
    machine_.volumes[volume].disk = disk_index;
    extent.volume = volume;
    if (no_table && machine_.volumes[volume].fs.type.empty()) {
      // Nothing recognised on a disk without a table: free space to search
      // when it can be read, unknown otherwise.
      machine_.volumes.pop_back();
      extent.volume = -1;
      extent.type = opened ? kExtentFree : kExtentUnknown;
    }
  }
}

int Enumerator::add_volume(const Disk& disk, const DiskExtent& extent, const OpenedDevice* opened,
                           const BlockDisk* system) {
  Volume volume;
  volume.id = guid_from_seed("volume:" + disk.id + "@" + std::to_string(extent.offset));
  volume.offset = extent.offset;
  volume.length = extent.length;
  std::string node;
  std::vector<std::string> holders;
  if (system) {
    if (extent.offset == 0 && extent.length == disk.size && !extent.partition) {
      node = disk.device;
      holders = system->holders;
    }
    for (const BlockPartition& p : system->partitions) {
      if (p.offset == extent.offset && p.length > 0) {
        node = "/dev/" + p.name;
        holders = p.holders;
      }
    }
  } else if (extent.offset == 0 && extent.length == disk.size) {
    node = disk.device;  // an image that is one volume
  }
  ProbedVolume probed = node.empty() ? ProbedVolume{} : probe_path(node);
  if (probed.type.empty() && opened)
    probed = probe_volume(opened->fd.get(), extent.offset, extent.length);
  volume.fs = file_system_of(probed);
  volume.device = node;
  if (probed.type == "BitLocker") {
    volume.bitlocker = true;
    volume.bitlocker_device = node;
    read_through_mapping(volume, holders);
  }
  volume.device_number = block_device_number(volume.device);
  complete_from_mounts(volume);
  machine_.volumes.push_back(std::move(volume));
  return static_cast<int>(machine_.volumes.size() - 1);
}

void Enumerator::read_through_mapping(Volume& volume, const std::vector<std::string>& holders) const {
  const std::string mapping = bitlocker_mapping_among(options_.sys_root, holders);
  if (mapping.empty())
    return;
  volume.unlocked = true;
  volume.device = "/dev/" + mapping;
  const ProbedVolume decrypted = probe_path(volume.device);
  if (!decrypted.type.empty())
    volume.fs = file_system_of(decrypted);
}

void Enumerator::complete_from_mounts(Volume& volume) const {
  if (volume.device_number == 0)
    return;
  for (const MountEntry& mount : mounts_) {
    if (mount.device != volume.device_number)
      continue;
    if (mount.target == "/")
      volume.boot = true;
    if (volume.fs.type.empty() || volume.fs.type == "BitLocker") {
      volume.fs.type = mount.fs_type;
      volume.fs.usage = "filesystem";
    }
    if (volume.fs.total_units == 0 && mount.root == "/") {
      if (const std::optional<FileSystemSpace> space = file_system_space(mount.target)) {
        volume.fs.total_units = space->total_units;
        volume.fs.free_units = space->free_units;
        volume.fs.unit_size = space->unit_size;
      }
    }
  }
}

void Enumerator::add_letter_volume(char letter, const device::DeviceTarget& target) {
  struct stat wanted {};
  const bool known = ::stat(target.path.c_str(), &wanted) == 0;
  for (Volume& volume : machine_.volumes) {
    const Disk& disk = machine_.disks[volume.disk];
    struct stat st {};
    if (known && disk.image && volume.offset == 0 && volume.length == disk.size &&
        ::stat(disk.device.c_str(), &st) == 0 && st.st_dev == wanted.st_dev && st.st_ino == wanted.st_ino) {
      volume.letter = letter;
      volume.letter_from_map = true;
      return;
    }
  }
  // A disk of its own; it shares a number only with nothing.
  int number = device::storage_device_number(text::from_utf8(target.path));
  if (std::any_of(machine_.disks.begin(), machine_.disks.end(), [&](const Disk& d) { return d.number == number; }))
    number = -1;
  add_image_disk(number, target, "letter:" + std::string(1, letter) + ":" + target.path);
  const Disk& disk = machine_.disks.back();
  for (const DiskExtent& extent : disk.extents) {
    if (extent.volume >= 0 && extent.offset == 0 && extent.length == disk.size) {
      machine_.volumes[extent.volume].letter = letter;
      machine_.volumes[extent.volume].letter_from_map = true;
    }
  }
}

}  // namespace

Machine enumerate_machine(const EnumerationOptions& options) { return Enumerator(options).run(); }

}  // namespace vq::disks
