#include "platform/disks/block_devices.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>

namespace vq::disks {

namespace {

// Sysfs counts sizes and starts in 512-byte units whatever the sector size.
constexpr uint64_t kSysfsUnit = 512;

// The first line of a sysfs file, trimmed; empty when missing.
std::string read_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  const size_t first = line.find_first_not_of(" \t\r\n");
  if (first == std::string::npos)
    return {};
  return line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
}

uint64_t read_number(const std::string& path) {
  const std::string text = read_line(path);
  char* end = nullptr;
  const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
  return text.empty() || *end != '\0' ? 0 : n;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> entries_of(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      if (e->d_name[0] != '.')
        names.emplace_back(e->d_name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string resolved(const std::string& path) {
  char buffer[PATH_MAX];
  return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// "0:0:0:0" from the folder the "device" link leads to, when it is a SCSI
// device's.
std::string scsi_address(const std::string& folder) {
  const std::string target = resolved(folder + "/device");
  std::string last = target.substr(target.rfind('/') + 1);
  if (std::count(last.begin(), last.end(), ':') != 3 ||
      !std::all_of(last.begin(), last.end(), [](char c) { return c == ':' || (c >= '0' && c <= '9'); }))
    return {};
  return last;
}

std::vector<BlockPartition> partitions_of(const std::string& folder, const std::string& disk) {
  std::vector<BlockPartition> partitions;
  for (const std::string& name : entries_of(folder)) {
    std::string sub = folder + "/";
    sub += name;
    if (name.rfind(disk, 0) != 0 || !exists(sub + "/partition"))
      continue;
    BlockPartition p;
    p.name = name;
    p.number = static_cast<int>(std::min<uint64_t>(read_number(sub + "/partition"), INT_MAX));
    const uint64_t start = read_number(sub + "/start"), size = read_number(sub + "/size");
    if (start > UINT64_MAX / kSysfsUnit || size > UINT64_MAX / kSysfsUnit)
      continue;
    p.offset = start * kSysfsUnit;
    p.length = size * kSysfsUnit;
    p.holders = entries_of(sub + "/holders");
    partitions.push_back(std::move(p));
  }
  std::sort(partitions.begin(), partitions.end(),
            [](const BlockPartition& a, const BlockPartition& b) { return a.offset < b.offset; });
  return partitions;
}

}  // namespace

int bus_type_of_sysfs_path(std::string_view path) {
  auto has = [&](std::string_view part) { return path.find(part) != std::string_view::npos; };
  // Order matters: a USB disk also sits below a SCSI host of usb-storage.
  if (has("/usb"))
    return kBusUsb;
  if (has("/nvme"))
    return kBusNvme;
  if (has("/mmc"))
    return kBusSd;
  if (has("/virtual/block/loop"))
    return kBusFileBackedVirtual;
  if (has("/virtio"))
    return kBusVirtual;
  if (has("/session"))
    return kBusIscsi;
  if (has("/end_device"))
    return kBusSas;
  if (has("/ata"))
    return kBusSata;
  if (has("/host"))
    return kBusScsi;
  return kBusUnknown;
}

BlockDisk read_block_disk(const std::string& sys_root, const std::string& name) {
  BlockDisk disk;
  disk.name = name;
  const std::string folder = sys_root + "/block/" + name;
  if (!exists(folder))
    return disk;
  const uint64_t sectors = read_number(folder + "/size");
  disk.size = sectors <= UINT64_MAX / kSysfsUnit ? sectors * kSysfsUnit : 0;
  const uint64_t logical = read_number(folder + "/queue/logical_block_size");
  if (logical >= 512 && logical <= 65536)
    disk.logical_sector = static_cast<uint32_t>(logical);
  disk.removable = read_number(folder + "/removable") != 0;
  disk.read_only = read_number(folder + "/ro") != 0;
  // SCSI peripheral type 5 is a CD or DVD drive.
  disk.cdrom = read_line(folder + "/device/type") == "5" || name.rfind("sr", 0) == 0;
  disk.bus = bus_type_of_sysfs_path(resolved(folder));
  disk.vendor = read_line(folder + "/device/vendor");
  disk.model = read_line(folder + "/device/model");
  disk.serial = read_line(folder + "/serial");
  if (disk.serial.empty())
    disk.serial = read_line(folder + "/device/serial");
  disk.address = scsi_address(folder);
  disk.backing_file = read_line(folder + "/loop/backing_file");
  disk.discard_max_bytes = read_number(folder + "/queue/discard_max_bytes");
  disk.partitions = partitions_of(folder, name);
  disk.holders = entries_of(folder + "/holders");
  return disk;
}

std::string device_mapper_uuid(const std::string& sys_root, const std::string& name) {
  return read_line(sys_root + "/block/" + name + "/dm/uuid");
}

}  // namespace vq::disks
