#include "platform/machine/linux_hardware.h"

#include <cpuid.h>
#include <dirent.h>
#include <fcntl.h>
#include <libudev.h>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/fd/unique_fd.h"

namespace vq::platform {

namespace {

using vq::platform::UniqueFd;

struct UdevDeleter {
  void operator()(udev* u) const { udev_unref(u); }
  void operator()(udev_device* d) const { udev_device_unref(d); }
};
using UdevPtr = std::unique_ptr<udev, UdevDeleter>;
using UdevDevicePtr = std::unique_ptr<udev_device, UdevDeleter>;

constexpr size_t kMaxAttributeBytes = 4096;

std::string ReadAttribute(const std::string& path) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid())
    return {};
  std::string bytes(kMaxAttributeBytes, '\0');
  const ssize_t count = read(fd.get(), bytes.data(), bytes.size());
  bytes.resize(count > 0 ? static_cast<size_t>(count) : 0);
  return bytes;
}

std::string ReadTextAttribute(const std::string& path) {
  std::string text = ReadAttribute(path);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\0'))
    text.pop_back();
  return text;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Entries of a sysfs class folder that stand for real devices, in name order.
std::vector<std::string> DeviceEntries(const char* folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder);
  if (!dir)
    return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && Exists(std::string(folder) + "/" + name + "/device"))
      names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Subsystems of the device's ancestors, nearest first.
std::vector<std::string> AncestorSubsystems(udev_device* device) {
  std::vector<std::string> subsystems;
  for (udev_device* parent = device ? udev_device_get_parent(device) : nullptr; parent;
       parent = udev_device_get_parent(parent)) {
    const char* subsystem = udev_device_get_subsystem(parent);
    subsystems.emplace_back(subsystem ? subsystem : "");
  }
  return subsystems;
}

std::string Property(udev_device* device, const char* name) {
  const char* value = device ? udev_device_get_property_value(device, name) : nullptr;
  return value ? value : "";
}

// INQUIRY for the unit-serial-number page.
std::string InquireSerial(const std::string& node) {
  UniqueFd fd(open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid())
    return {};
  uint8_t command[6] = {0x12, 0x01, 0x80, 0x00, 0xFF, 0x00};
  uint8_t page[255] = {};
  uint8_t sense[32] = {};
  sg_io_hdr_t request = {};
  request.interface_id = 'S';
  request.dxfer_direction = SG_DXFER_FROM_DEV;
  request.cmd_len = sizeof(command);
  request.cmdp = command;
  request.dxfer_len = sizeof(page);
  request.dxferp = page;
  request.mx_sb_len = sizeof(sense);
  request.sbp = sense;
  request.timeout = 5000;
  if (ioctl(fd.get(), SG_IO, &request) != 0 || (request.info & SG_INFO_OK_MASK) != SG_INFO_OK)
    return {};
  const size_t received = sizeof(page) - static_cast<size_t>(std::max(request.resid, 0));
  return SerialFromVpdPage(std::span<const uint8_t>(page, std::min(received, sizeof(page))));
}

std::string DiskSerial(const std::string& block_path, const std::string& name, udev_device* device) {
  for (const char* file : {"/device/serial", "/serial"}) {
    std::string serial = ReadTextAttribute(block_path + file);
    if (!serial.empty())
      return serial;
  }
  const std::string page = ReadAttribute(block_path + "/device/vpd_pg80");
  std::string serial =
      SerialFromVpdPage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(page.data()), page.size()));
  if (serial.empty())
    serial = InquireSerial("/dev/" + name);
  if (serial.empty())
    serial = Property(device, "ID_SERIAL_SHORT");
  return serial;
}

std::optional<MacAddress> PermanentAddress(const std::string& name) {
  if (name.size() >= IFNAMSIZ)
    return std::nullopt;
  UniqueFd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd.valid())
    return std::nullopt;
  // The request's header, then room for the address it is answered with.
  alignas(ethtool_perm_addr) uint8_t request[sizeof(ethtool_perm_addr) + 32] = {};
  ethtool_perm_addr header = {ETHTOOL_GPERMADDR, 32};
  std::memcpy(request, &header, sizeof(header));
  ifreq ifr = {};
  std::memcpy(ifr.ifr_name, name.c_str(), name.size());
  ifr.ifr_data = reinterpret_cast<char*>(request);
  if (ioctl(fd.get(), SIOCETHTOOL, &ifr) != 0)
    return std::nullopt;
  std::memcpy(&header, request, sizeof(header));
  if (header.size != 6)
    return std::nullopt;
  MacAddress address;
  std::memcpy(address.data(), request + sizeof(header), address.size());
  return address;
}

}  // namespace

CpuIdentity LinuxHardwareSource::Cpu() {
  CpuIdentity cpu;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx))
    return cpu;
  cpu.available = true;
  const unsigned highest = eax;
  char vendor[12];
  std::memcpy(vendor, &ebx, 4);
  std::memcpy(vendor + 4, &edx, 4);
  std::memcpy(vendor + 8, &ecx, 4);
  cpu.vendor.assign(vendor, sizeof(vendor));
  if (highest >= 1 && __get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    cpu.signature = eax;
    cpu.features = edx;
  }
  if (__get_cpuid_max(0x80000000, nullptr) >= 0x80000004) {
    char brand[48];
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
      __get_cpuid(0x80000002 + leaf, &eax, &ebx, &ecx, &edx);
      const unsigned words[4] = {eax, ebx, ecx, edx};
      std::memcpy(brand + size_t{leaf} * 16, words, 16);
    }
    cpu.brand.assign(brand, strnlen(brand, sizeof(brand)));
  }
  return cpu;
}

std::vector<DiskFacts> LinuxHardwareSource::Disks() {
  std::vector<DiskFacts> disks;
  UdevPtr context(udev_new());
  for (const std::string& name : DeviceEntries("/sys/block")) {
    if (disks.size() == 16)
      break;
    const std::string block_path = "/sys/block/" + name;
    char resolved[PATH_MAX];
    UdevDevicePtr device(context && realpath(block_path.c_str(), resolved)
                             ? udev_device_new_from_syspath(context.get(), resolved)
                             : nullptr);
    DiskFacts disk;
    disk.name = name;
    const char* devpath = device ? udev_device_get_devpath(device.get()) : nullptr;
    disk.bus = ClassifyDisk(AncestorSubsystems(device.get()), devpath ? devpath : "", Property(device.get(), "ID_BUS"));
    disk.removable = ReadTextAttribute(block_path + "/removable") == "1";
    disk.serial = DiskSerial(block_path, name, device.get());
    disk.vendor = ReadTextAttribute(block_path + "/device/vendor");
    disk.model = ReadTextAttribute(block_path + "/device/model");
    disks.push_back(std::move(disk));
  }
  return disks;
}

std::vector<AdapterFacts> LinuxHardwareSource::Adapters() {
  std::vector<AdapterFacts> adapters;
  UdevPtr context(udev_new());
  for (const std::string& name : DeviceEntries("/sys/class/net")) {
    const std::string path = "/sys/class/net/" + name;
    UdevDevicePtr device(context ? udev_device_new_from_subsystem_sysname(context.get(), "net", name.c_str())
                                 : nullptr);
    AdapterFacts adapter;
    adapter.name = name;
    adapter.ethernet = ReadTextAttribute(path + "/type") == "1";
    adapter.wireless = Exists(path + "/wireless") || Exists(path + "/phy80211");
    adapter.pci = IsPciAdapter(AncestorSubsystems(device.get()));
    adapter.current = ParseMac(ReadTextAttribute(path + "/address"));
    adapter.permanent = PermanentAddress(name);
    adapters.push_back(std::move(adapter));
  }
  return adapters;
}

}  // namespace vq::platform
